#include "about_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include "about_texts.h"
#include "window_style.h"

// Resources of a static library are registered by hand.
static void InitAboutResources() { Q_INIT_RESOURCE(about); }

namespace norvane {

namespace {

// The window's client area; its outer size with a title bar comes close to
// the 587 x 300 pixels it was laid out for.
constexpr int kClientWidth = 581;
constexpr int kClientHeight = 292;

QFont TitleFont()
{
    QFont font = WindowFont();
    font.setPixelSize(18);  // 13.5 point at 96 dpi
    return font;
}

QFont LinkFont()
{
    QFont font = WindowFont();
    font.setUnderline(true);
    return font;
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& place, const QFont& font,
                 const QColor& colour = Qt::black)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// The licence the program is given under, as the COPYING file holds it.
void ShowLicence(QWidget* owner)
{
    QFile copying(QStringLiteral(":/about/COPYING"));
    copying.open(QIODevice::ReadOnly);
    auto* text = new QPlainTextEdit(QString::fromUtf8(copying.readAll()), owner);
    text->setWindowFlags(Qt::Window);
    text->setObjectName(QStringLiteral("licenceText"));
    text->setWindowTitle(QStringLiteral("GNU General Public License"));
    text->setAccessibleName(QStringLiteral("Licence"));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setAttribute(Qt::WA_DeleteOnClose);
    text->resize(640, 480);
    text->show();
}

// The About window: it only informs, and reacts to nothing but its close
// button (or Esc) and the link that shows the licence.
class InfoWindow : public QWidget {
public:
    InfoWindow() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    {
        setObjectName(QStringLiteral("Info"));
        setWindowTitle(QStringLiteral("Info"));
        setWindowIcon(QApplication::windowIcon());
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(kClientWidth, kClientHeight);
        connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        setAutoFillBackground(true);

        AddLabel(this, "titleLabel", AboutTexts::Title(), TwipsRect(120, 120, 3975, 375), TitleFont());
        AddLabel(this, "holderLabel", AboutTexts::Holder(), TwipsRect(120, 600, 3255, 255), WindowFont());
        AddLabel(this, "rightsLabel", AboutTexts::Rights(), TwipsRect(120, 840, 3255, 255), WindowFont());
        AddLabel(this, "authorLabel", AboutTexts::AuthorTag(), TwipsRect(120, 1080, 735, 255), WindowBoldFont());

        auto* versionFrame = new QGroupBox(this);
        versionFrame->setObjectName(QStringLiteral("versionFrame"));
        versionFrame->setGeometry(TwipsRect(120, 1440, 3375, 615));
        versionLabel_ = AddLabel(versionFrame, "versionLabel", QString(), TwipsRect(120, 240, 3135, 255), WindowFont());
        versionLabel_->setAlignment(Qt::AlignCenter);

        const QColor blue(0, 0, 255);
        AddLabel(this, "homepageCaption", QStringLiteral("Homepage:"), TwipsRect(120, 2280, 855, 255), WindowFont());
        AddLabel(this, "homepageLabel", AboutTexts::Homepage(), TwipsRect(1080, 2280, 1815, 255), LinkFont(), blue);
        AddLabel(this, "mailCaption", QStringLiteral("e-mail:"), TwipsRect(120, 2520, 615, 255), WindowFont());
        AddLabel(this, "mailLabel", AboutTexts::Mail(), TwipsRect(1080, 2520, 1815, 255), LinkFont(), blue);
        // The notice the GPL asks of an interactive program, in the free
        // line between the mail address and the disclaimer.
        QLabel* licence = AddLabel(this, "licenceLabel", AboutTexts::LicenceNotice(), QRect(8, 187, 270, 17),
                                   WindowFont());
        licence->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        licence->setAccessibleName(QStringLiteral("Free software under the GPL 3 or later, no warranty"));
        connect(licence, &QLabel::linkActivated, this, [this] { ShowLicence(this); });

        InitAboutResources();
        QLabel* photo = AddLabel(this, "photo", QString(), TwipsRect(4200, 0, 4500, 3060), WindowFont());
        photo->setPixmap(QPixmap(QStringLiteral(":/about/about_photo.jpg")));

        disclaimerLabel_ = AddLabel(this, "disclaimerLabel", QString(), TwipsRect(120, 3120, 8535, 1215),
                                    WindowFont(), QColor(128, 128, 128));
        disclaimerLabel_->setWordWrap(true);
        disclaimerLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        Load();
    }

private:
    void Load()
    {
        versionLabel_->setText(VersionLine());
        disclaimerLabel_->setText(AboutTexts::Disclaimer());
    }

    QLabel* versionLabel_ = nullptr;
    QLabel* disclaimerLabel_ = nullptr;
};

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

}  // namespace

void ShowInfoWindow()
{
    // No owner: the About window outlives a closed main window, and the
    // program ends only once it is closed too.
    static QPointer<QWidget> info;
    if (!info) {
        info = new InfoWindow;
        CentreOnScreen(info);
    }
    info->show();
    info->raise();
    info->activateWindow();
}

}  // namespace norvane
