// The list of saved FTP sites of the application settings, kept in name order.
#include "profile/ftp_site_table.h"

#include <algorithm>

#include "profile/key_value_store.h"
#include "profile/settings.h"
#include "profile/stored_keys.h"

namespace tarvelo {

namespace {

// The store is used from one section; the caller's section is put back afterwards.
class SectionScope {
  public:
    // `previous_` is a copy because Section() returns a reference to the very string that
    // SetSection overwrites.
    SectionScope(KeyValueStore& store, const std::string& section)
        : store_(store), previous_(store.Section()) {
        store_.SetSection(section);
    }
    ~SectionScope() { store_.SetSection(previous_); }

  private:
    KeyValueStore& store_;
    std::string previous_;
};

// Site n (from 1) has these keys followed by n; "FTPSites" holds their number.
constexpr const char* kSiteCountKey = "FTPSites";
// Load, Save and the removal of stale sites walk this one table, so a row added here is read,
// written and deleted alike.
const StoredKey<FtpSite> kSiteKeys[] = {
    {"FTPSiteName", TextKey<FtpSite>{&FtpSite::name}},
    {"FTPSiteHost", TextKey<FtpSite>{&FtpSite::host}},
    {"FTPSitePort", IntegerKey<FtpSite>{&FtpSite::port}},
    {"FTPSiteUserName", TextKey<FtpSite>{&FtpSite::username}},
    {"FTPSitePassword", PasswordKey<FtpSite>{&FtpSite::password, nullptr}},
    {"FTPSiteRemoteDir", TextKey<FtpSite>{&FtpSite::remotedir}},
};

}  // namespace

void MakeAnonymous(FtpSite& site) {
    site.username = "anonymous";
    site.password = "a@b";
}

// Byte order puts "Zoo" before "alpha". Append and Update, which can break the order, both end
// with this call.
void FtpSiteTable::Sort() {
    std::stable_sort(sites_.begin(), sites_.end(),
                     [](const FtpSite& a, const FtpSite& b) { return a.name < b.name; });
}

int FtpSiteTable::NewRecord() {
    FtpSite site;
    site.name = "FTP site " + std::to_string(sites_.size() + 1);
    site.port = 21;
    site.remotedir = std::string("/");
    return Append(std::move(site));
}

int FtpSiteTable::Append(FtpSite site) {
    site.id = nextId_++;
    // Taken now, since `site` is moved from below and sorting may put the record anywhere.
    const int id = site.id;
    sites_.push_back(std::move(site));
    Sort();
    return id;
}

bool FtpSiteTable::Update(const FtpSite& site) {
    auto it = std::find_if(sites_.begin(), sites_.end(),
                           [&](const FtpSite& s) { return s.id == site.id; });
    if (it == sites_.end()) {
        return false;
    }
    *it = site;
    Sort();
    return true;
}

bool FtpSiteTable::Remove(int id) {
    auto it =
        std::find_if(sites_.begin(), sites_.end(), [&](const FtpSite& s) { return s.id == id; });
    if (it == sites_.end()) {
        return false;
    }
    // Erasing leaves the others in their order, so no sort is needed.
    sites_.erase(it);
    return true;
}

// `nextId_` runs on, so an id handed out before a Clear or Load does not match a site added later.
void FtpSiteTable::Clear() {
    sites_.clear();
}

// The pointer leads into `sites_`; adding, updating, removing or reloading can move or overwrite
// what it points to, so use it at once.
const FtpSite* FtpSiteTable::Find(int id) const {
    for (const auto& site : sites_) {
        if (site.id == id) {
            return &site;
        }
    }
    return nullptr;
}

// Names may repeat; the first match in table order is returned.
const FtpSite* FtpSiteTable::FindByName(const std::string& name) const {
    for (const auto& site : sites_) {
        if (site.name == name) {
            return &site;
        }
    }
    return nullptr;
}

void FtpSiteTable::Load(KeyValueStore& store) {
    SectionScope scope(store, kApplicationSection);
    Clear();
    const int count = store.ReadCount(kSiteCountKey);
    // Default-built, it supplies the value for a key that is missing, such as port 21.
    const FtpSite missing;
    for (int n = 1; n <= count; ++n) {
        FtpSite site;
        ReadKeys<FtpSite>(store, kSiteKeys, site, missing, std::to_string(n));
        Append(std::move(site));
    }
}

void FtpSiteTable::Save(KeyValueStore& store) const {
    SectionScope scope(store, kApplicationSection);
    // Stale sites can be no more than the keys there are; a count beyond them names none.
    const int previous = static_cast<int>(std::min<int64_t>(
        store.ReadInteger(kSiteCountKey, 0), static_cast<int64_t>(store.KeyCount())));
    // The old count has been read above; once this line overwrites it, the stale sites could no
    // longer be told.
    store.WriteInteger(kSiteCountKey, static_cast<int32_t>(sites_.size()));
    int n = 0;
    for (const auto& site : sites_) {
        WriteKeys<FtpSite>(store, kSiteKeys, site, kEveryKeyGroup, std::to_string(++n));
    }
    // `n` now equals the number of sites written: with 5 before and 3 now, the keys ending in 4
    // and 5 go.
    for (int m = n + 1; m <= previous; ++m) {
        for (const StoredKey<FtpSite>& row : kSiteKeys) {
            store.DeleteKey(row.name + std::to_string(m));
        }
    }
}

}  // namespace tarvelo
