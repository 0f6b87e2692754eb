// AboutDialog: the about page with the version and links, and the licence page.
#include "gui/about_dialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "gui/icons.h"
#include "util/about_texts.h"

namespace tarvelo::gui {

namespace {

QLabel* Link(const char* name, const QString& text, QWidget* parent) {
    auto* label =
        new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

}  // namespace

AboutDialog::AboutDialog(const QString& licenceText, Links links, QWidget* parent)
    : QDialog(parent),
      links_(std::move(links)),
      pcAbout_(new QTabWidget(this)),
      lblVersion_(new QLabel(this)),
      lblEULA_(new QLabel(this)) {
    setObjectName(QStringLiteral("frmAboutNew"));
    setWindowTitle(QStringLiteral("About Tarvelo"));
    pcAbout_->setObjectName(QStringLiteral("pcAbout"));
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    lblEULA_->setObjectName(QStringLiteral("lblEULA"));

    const std::string version = TARVELO_VERSION;
    auto* about = new QWidget(pcAbout_);
    about->setObjectName(QStringLiteral("tsAbout"));
    auto* logo = new QLabel(about);
    logo->setPixmap(ApplicationIcon().pixmap(64, 64));
    auto* name = new QLabel(QStringLiteral("Tarvelo"), about);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    auto* purpose = new QLabel(QStringLiteral("Backs up folders into archives, by hand or on a "
                                              "schedule, and sends them by e-mail or FTP."),
                               about);
    purpose->setWordWrap(true);
    lblVersion_->setText(QStringLiteral("Version ") +
                         QString::fromStdString(util::VersionText(version, __DATE__, __TIME__)));
    lblVersion_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QLabel* lblHomePage = Link("lblHomePage", QStringLiteral("Help and documentation"), about);
    connect(lblHomePage, &QLabel::linkActivated, this, [this] {
        if (links_.openHelp) {
            links_.openHelp();
        }
    });
    QLabel* lblUpdates = Link("lblUpdates", QStringLiteral("How Tarvelo is updated"), about);
    connect(lblUpdates, &QLabel::linkActivated, this, [this] {
        if (links_.showUpdateNotice) {
            links_.showUpdateNotice();
        }
    });
    // A message with the version already in it, for whoever the user writes to.
    QLabel* lblSupportEmail =
        Link("lblSupportEmail", QStringLiteral("Write a support message"), about);
    connect(lblSupportEmail, &QLabel::linkActivated, this, [this, version] {
        QUrl mail(QStringLiteral("mailto:"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Tarvelo"));
        query.addQueryItem(QStringLiteral("body"),
                           QString::fromStdString(util::SupportMessageText(version)));
        mail.setQuery(query);
        if (links_.openUrl) {
            links_.openUrl(mail);
        }
    });

    auto* aboutLayout = new QVBoxLayout(about);
    aboutLayout->addWidget(logo, 0, Qt::AlignHCenter);
    aboutLayout->addWidget(name, 0, Qt::AlignHCenter);
    aboutLayout->addWidget(lblVersion_, 0, Qt::AlignHCenter);
    aboutLayout->addSpacing(8);
    aboutLayout->addWidget(purpose);
    aboutLayout->addSpacing(8);
    aboutLayout->addWidget(lblHomePage);
    aboutLayout->addWidget(lblUpdates);
    aboutLayout->addWidget(lblSupportEmail);
    aboutLayout->addStretch(1);
    pcAbout_->addTab(about, QStringLiteral("&About"));

    auto* licence = new QWidget(pcAbout_);
    licence->setObjectName(QStringLiteral("tsEULA"));
    lblEULA_->setWordWrap(true);
    lblEULA_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblEULA_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblEULA_->setTextFormat(Qt::PlainText);
    lblEULA_->setText(licenceText.isEmpty()
                          ? QStringLiteral("No licence text was installed with this copy.")
                          : licenceText);
    auto* scroll = new QScrollArea(licence);
    scroll->setWidgetResizable(true);
    scroll->setWidget(lblEULA_);
    auto* licenceLayout = new QVBoxLayout(licence);
    licenceLayout->addWidget(scroll);
    pcAbout_->addTab(licence, QStringLiteral("&Licence"));
    pcAbout_->setCurrentIndex(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(pcAbout_, 1);
    layout->addWidget(buttons);
    resize(440, 420);
}

}  // namespace tarvelo::gui
