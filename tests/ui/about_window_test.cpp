/*
 * Tests the About window that ShowInfoWindow opens, finding it among the visible top-level widgets
 * by its object name "Info". Each test shows the window, inspects or drives it, and then closes it
 * and flushes deferred deletes, so the next test starts with no Info window left over. Together
 * the tests check that showing it twice keeps one window, that it has no parent and is not modal,
 * and that closing destroys it. They also check that it keeps the event loop alive after the main
 * window closes, and they cover its layout, texts and licence view.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "tests/ui/window_fixture.h"
#include "ui/about_texts.h"
#include "ui/about_window.h"

namespace norvane {
namespace {

// Only visible windows count, so a window that is closed but not yet deleted is not returned.
std::vector<QWidget*> InfoWindows()
{
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Info" && w->isVisible())
            found.push_back(w);
    return found;
}

// Closing only posts a deferred delete; flushing DeferredDelete events at once deletes the widget,
// so a QPointer to it is already null when the test checks it.
void CloseAndDispose(QWidget* info)
{
    info->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QLabel* Label(QWidget* info, const char* name) { return info->findChild<QLabel*>(QString::fromLatin1(name)); }

// The second ShowInfoWindow call must reuse the open window rather than add one; after the close,
// the next call must build a new window with its texts set again.
TEST(AboutWindow, ShowingTwiceKeepsOneWindowAndClosingBuildsItAfresh)
{
    ShowInfoWindow();
    ShowInfoWindow();
    std::vector<QWidget*> shown = InfoWindows();
    ASSERT_EQ(shown.size(), 1u);
    // QPointer becomes null when the widget is deleted, which is how the test tells that closing
    // destroyed the window.
    QPointer<QWidget> first = shown.front();
    EXPECT_EQ(first->parent(), nullptr) << "no owner, so it outlives the main window";
    EXPECT_FALSE(first->isModal());

    CloseAndDispose(first);
    EXPECT_TRUE(first.isNull()) << "closing unloads the window";
    EXPECT_TRUE(InfoWindows().empty());

    ShowInfoWindow();
    shown = InfoWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Label(shown.front(), "versionLabel")->text(), "Version 0.2    (11 July 2017)");
    EXPECT_EQ(Label(shown.front(), "disclaimerLabel")->text(), AboutTexts::Disclaimer());
    CloseAndDispose(shown.front());
}

// Because the About window is not modal, an action triggered on the main window while it is open
// must still run and set the status text.
TEST(AboutWindow, TheInfoMenuItemOpensItAndTheMainWindowStaysUsable)
{
    testing::WindowUnderTest w;
    w.window->show();
    testing::Trigger(*w.window, "MnuInfo");
    ASSERT_EQ(InfoWindows().size(), 1u);
    testing::Trigger(*w.window, "WriteTLMFile");
    EXPECT_EQ(testing::StatusText(*w.window), "no input file");
    CloseAndDispose(InfoWindows().front());
}

TEST(AboutWindow, KeepsTheProgramRunningAfterTheMainWindowCloses)
{
    testing::WindowUnderTest w;
    w.window->show();
    ShowInfoWindow();
    // The spy counts how often Qt reports that no visible top-level window is left.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    int closedWithInfoOpen = -1;

    // The program's own event loop decides when to end, so run it.
    QTimer::singleShot(0, [&] { w.window->close(); });
    // After 300 ms the spy count is taken while the Info window is still open and should be 0;
    // closing the Info window then is expected to emit lastWindowClosed and end the loop.
    QTimer::singleShot(300, [&] {
        closedWithInfoOpen = static_cast<int>(lastClosed.count());
        InfoWindows().at(0)->close();
    });
    // Quits the loop after 10 s so the test cannot hang; the timer still being active afterwards
    // shows that the loop ended before then.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
    safety.start(10000);
    QApplication::exec();

    EXPECT_EQ(closedWithInfoOpen, 0) << "the About window keeps the program running";
    EXPECT_EQ(lastClosed.count(), 1) << "closing the About window too ends the program";
    EXPECT_TRUE(safety.isActive()) << "the loop ended by itself";
    // Deletes the closed windows now, so none of them are left over for the following tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AboutWindow, EscClosesIt)
{
    ShowInfoWindow();
    QPointer<QWidget> info = InfoWindows().at(0);
    // The window is made active before the key press, so the press reaches it as it would when a
    // user presses Esc.
    QApplication::setActiveWindow(info);
    QTest::keyClick(info, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(info.isNull());
    EXPECT_TRUE(InfoWindows().empty());
}

TEST(AboutWindow, VersionLineAndDisclaimer)
{
    EXPECT_EQ(VersionLine(), "Version 0.2    (11 July 2017)");
    const QString disclaimer = AboutTexts::Disclaimer();
    // The disclaimer is checked by its length, case, lack of line breaks and two words rather than
    // by its full text.
    EXPECT_EQ(disclaimer.size(), 485);
    EXPECT_EQ(disclaimer, disclaimer.toUpper()) << "all in capitals";
    EXPECT_FALSE(disclaimer.contains(u'\n'));
    EXPECT_TRUE(disclaimer.contains("WARRANTY") && disclaimer.contains("LIABILITY"));
}

// Expected object name and geometry of one child label of the window.
struct Element {
    const char* name;
    QRect place;  // pixels, from the window's twips
};

TEST(AboutWindow, LooksAsLaidOut)
{
    ShowInfoWindow();
    QWidget* info = InfoWindows().at(0);
    EXPECT_EQ(info->windowTitle(), "Info");
    EXPECT_EQ(info->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(info->minimumSize(), info->maximumSize()) << "fixed size";
    // Width and height are allowed a margin of 10 and 30 pixels, while the children below must
    // match exactly.
    EXPECT_NEAR(info->width(), 587, 10);
    EXPECT_NEAR(info->height(), 300, 30);
    EXPECT_TRUE(info->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(info->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Each rect is x, y, width and height relative to the window, so moving any label means
    // updating this table.
    const Element elements[] = {
        {"titleLabel", {8, 8, 265, 25}},      {"holderLabel", {8, 40, 217, 17}},
        {"rightsLabel", {8, 56, 217, 17}},    {"authorLabel", {8, 72, 49, 17}},
        {"homepageCaption", {8, 152, 57, 17}}, {"homepageLabel", {72, 152, 121, 17}},
        {"mailCaption", {8, 168, 41, 17}},    {"mailLabel", {72, 168, 121, 17}},
        {"photo", {280, 0, 300, 204}},        {"disclaimerLabel", {8, 208, 569, 81}},
    };
    for (const Element& e : elements) {
        QLabel* label = Label(info, e.name);
        ASSERT_NE(label, nullptr) << e.name;
        EXPECT_EQ(label->geometry(), e.place) << e.name;
    }
    auto* frame = info->findChild<QGroupBox*>(QStringLiteral("versionFrame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRect(8, 96, 225, 41));
    EXPECT_TRUE(frame->title().isEmpty());
    EXPECT_EQ(Label(info, "versionLabel")->parentWidget(), frame);
    // Masking with AlignHCenter checks horizontal centring whatever the vertical alignment is.
    EXPECT_EQ(Label(info, "versionLabel")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    EXPECT_EQ(Label(info, "titleLabel")->text(), "Norvane Telemetry Decoder");
    EXPECT_EQ(Label(info, "titleLabel")->font().pixelSize(), 18);
    EXPECT_EQ(Label(info, "authorLabel")->text(), "Tamrel");
    EXPECT_TRUE(Label(info, "authorLabel")->font().bold());
    EXPECT_EQ(Label(info, "homepageCaption")->text(), "Homepage:");
    EXPECT_EQ(Label(info, "mailCaption")->text(), "e-mail:");
    // Both link labels are drawn in blue and underlined, but they take no text interaction.
    for (const char* link : {"homepageLabel", "mailLabel"}) {
        EXPECT_EQ(Label(info, link)->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << link;
        EXPECT_TRUE(Label(info, link)->font().underline()) << link;
        EXPECT_EQ(Label(info, link)->textInteractionFlags(), Qt::NoTextInteraction) << link;
    }
    QLabel* disclaimer = Label(info, "disclaimerLabel");
    EXPECT_EQ(disclaimer->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_TRUE(disclaimer->wordWrap());
    // heightForWidth gives the height the wrapped text needs at the label's width, and that height
    // must end within the window.
    EXPECT_LE(disclaimer->y() + disclaimer->heightForWidth(disclaimer->width()), info->height())
        << "the whole disclaimer is readable";

    // The photo's pixmap must have the same 300 by 204 size as its label.
    const QImage photo = Label(info, "photo")->pixmap().toImage();
    ASSERT_EQ(photo.size(), QSize(300, 204));
    EXPECT_TRUE(photo.allGray()) << "a grey-scale photograph";
    CloseAndDispose(info);
}

// The notice sits in the free line between the mail address and the
// disclaimer, fits there, and its link shows the whole licence.
TEST(AboutWindow, SaysItIsFreeSoftwareAndShowsTheLicence)
{
    ShowInfoWindow();
    QWidget* info = InfoWindows().at(0);
    QLabel* notice = Label(info, "licenceLabel");
    ASSERT_NE(notice, nullptr);
    // The notice must lie between the bottom of the mail label and the top of the disclaimer, and
    // must stay left of the photo.
    EXPECT_GE(notice->y(), Label(info, "mailLabel")->geometry().bottom());
    EXPECT_LT(notice->geometry().bottom(), Label(info, "disclaimerLabel")->y());
    EXPECT_LE(notice->sizeHint().width(), notice->width()) << "the notice is cut off";
    EXPECT_LE(notice->geometry().right(), Label(info, "photo")->x());

    // Emitting linkActivated with the link "licence" does what a click on the link does, without
    // needing its position on screen.
    emit notice->linkActivated(QStringLiteral("licence"));
    auto* licence = info->findChild<QPlainTextEdit*>(QStringLiteral("licenceText"));
    ASSERT_NE(licence, nullptr);
    EXPECT_TRUE(licence->isVisible());
    EXPECT_TRUE(licence->isReadOnly());
    EXPECT_TRUE(licence->toPlainText().startsWith(QStringLiteral("                    GNU GENERAL PUBLIC LICENSE")));
    EXPECT_TRUE(licence->toPlainText().contains(QStringLiteral("Version 3, 29 June 2007")));
    CloseAndDispose(info);
}

}  // namespace
}  // namespace norvane
