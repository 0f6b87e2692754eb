// The list of saved FTP sites of the application settings, kept in name order.
#pragma once

#include <string>
#include <vector>

namespace tarvelo {

class KeyValueStore;

struct FtpSite {
    int id = 0;  // record number given by the table, never stored
    std::string name;
    std::string host;
    int port = 21;
    std::string username;
    std::string password;  // in clear in memory; stored obscured
    std::string remotedir;

    bool operator==(const FtpSite&) const = default;
};

// The login of an anonymous FTP server: user "anonymous" with a dummy password in the form of
// an e-mail address.
void MakeAnonymous(FtpSite& site);

// Every walk of the table goes by name (byte order, ties in the order the sites came in).
// Field texts are kept whole: cutting a password or a folder to a field width would only
// produce a site that fails to log in or uploads to the wrong place.
class FtpSiteTable {
  public:
    // Adds a site with the defaults of a new record ("FTP site " + (count + 1), port 21,
    // folder "/") and returns its id.
    int NewRecord();
    // Adds a site as it is (its id is replaced by a fresh one) and returns the id.
    int Append(FtpSite site);
    // Replaces the site with the same id (false when there is none) and restores name order.
    bool Update(const FtpSite& site);
    bool Remove(int id);
    void Clear();

    const std::vector<FtpSite>& Sites() const { return sites_; }
    const FtpSite* Find(int id) const;
    const FtpSite* FindByName(const std::string& name) const;

    // Reads "FTPSites" and the six keys of sites 1 .. FTPSites from the "Application" section
    // (a missing port reads as 21; a password that cannot be revealed reads as empty). A count
    // the section cannot back reads no site and is left as the store's failure.
    void Load(KeyValueStore& store);
    // Writes "FTPSites" and the keys of every site, numbered from 1 in name order, passwords
    // obscured; keys of sites beyond the new count are removed, so no stale password stays.
    void Save(KeyValueStore& store) const;

  private:
    void Sort();

    std::vector<FtpSite> sites_;
    int nextId_ = 1;
};

}  // namespace tarvelo
