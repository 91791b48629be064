// Typed keys, the wheel and the lists never switch, press or close anything
// by accident.
#include "WindowFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>

#include <QAbstractItemView>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Turns the wheel one notch over `widget` the way the system delivers it: to
// the window, which hands it to the widget under the pointer.
void TurnWheel(QWidget* widget, int notches) {
    QWidget* top = widget->window();
    const QPointF at = widget->mapTo(top, widget->rect().center());
    QWheelEvent wheel(at, top->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(top->windowHandle(), &wheel);
}

using Step = std::function<void(WindowFixture&)>;

void ClickPlay(WindowFixture& f) { QTest::mouseClick(f.Find<QPushButton>("Command2"), Qt::LeftButton); }

void WaitForSongEnd(WindowFixture& f) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Find<QPushButton>("Command2")->isEnabled(); }, 5000));
}

// Each case opens a fresh window and runs its setup step. It then records the play button's state
// and the song clock's state, and types its keys. Afterwards it checks that the window is still
// open, the device is neither reopened nor closed, the song neither started nor stopped, and no
// box appeared.
TEST_F(WindowFixture, TypedSpaceAndReturnNeverPressAButtonOrCloseTheWindow) {
    struct Case {
        const char* what;
        Step before;
        std::vector<Qt::Key> keys;
    };
    std::vector<Qt::Key> everyStop;
    // Eight rounds of Tab, Return, Space: 24 keys in all, pressing both Return and Space at each
    // focus stop the Tabs reach.
    for (int stop = 0; stop < 8; ++stop) everyStop.insert(everyStop.end(), {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Space});
    const std::vector<Case> cases = {
        {"Space at start", [](WindowFixture&) {}, {Qt::Key_Space}},
        {"Space after a click on play", ClickPlay, {Qt::Key_Space}},
        {"Space during the song", [](WindowFixture& f) { ClickPlay(f); QTest::qWait(200); },
         {Qt::Key_Space, Qt::Key_Space, Qt::Key_Return}},
        {"Space after the song", [](WindowFixture& f) { ClickPlay(f); WaitForSongEnd(f); }, {Qt::Key_Space}},
        {"Return after Tab", [](WindowFixture&) {}, {Qt::Key_Tab, Qt::Key_Return}},
        {"Return and Space at every Tab stop", [](WindowFixture&) {}, everyStop},
    };
    // The song is written once before the loop, and every window in the loop opens over the same
    // directory.
    WriteDataFile("haap.txt", "3\n103\n5\n103\nEnd\n");
    for (const Case& c : cases) {
        Open();
        c.before(*this);
        // The state is taken after the setup step, so the checks compare against what the setup
        // left (a running song, for instance), not against an idle window.
        const bool playEnabled = Find<QPushButton>("Command2")->isEnabled();
        const bool songClock = window->SongTimer().Running();
        // Calls are cleared here, so only the calls made while typing are checked.
        Forget();
        for (Qt::Key key : c.keys) {
            // The focus may never rest on a push button, otherwise Space or Return would press it.
            EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget()), nullptr) << c.what;
            Type(key);
        }
        EXPECT_TRUE(window->isVisible()) << c.what;
        // One open means the device opened at start-up is still the only one opened.
        EXPECT_EQ(platform.OpenCount(), 1u) << c.what;
        const std::vector<std::string> calls = platform.Calls(); // the song may still send
        EXPECT_THAT(calls, Not(Contains(HasSubstr("open")))) << c.what;
        EXPECT_THAT(calls, Not(Contains(HasSubstr("close")))) << c.what;
        EXPECT_EQ(Find<QPushButton>("Command2")->isEnabled(), playEnabled) << c.what << ": the song neither starts nor stops";
        EXPECT_EQ(window->SongTimer().Running(), songClock) << c.what;
        EXPECT_EQ(Find<QComboBox>("ComDevies")->currentIndex(), 0) << c.what;
        EXPECT_THAT(messages, IsEmpty()) << c.what;
        // Destroying the old window first matters because make_unique in the next Open builds the
        // new window before the old one is released, so two windows would share the platform for a
        // moment.
        window.reset();
    }
}

TEST_F(WindowFixture, FocusStartsOnTheBoardAndAClickOnAKeyTakesItBack) {
    Open();
    QWidget* board = Find<QWidget>("Picture1");
    EXPECT_EQ(QApplication::focusWidget(), board);
    auto* sounds = Find<QComboBox>("ComSounds");
    sounds->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounds->hasFocus(); }));
    // The click goes through the window handle at (100, 60) on the board, so Qt routes it as a
    // real press would, and it must pull the focus back from the list.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, board->mapTo(window.get(), QPoint(100, 60)));
    EXPECT_EQ(QApplication::focusWidget(), board);
}

TEST_F(WindowFixture, WheelMovesAListOnlyWhileItHasTheFocus) {
    Open();
    Forget();
    // Down, up and down leave a net notch down, so any list the wheel moved would end one entry
    // further on, unless it started at its last entry.
    for (const char* name : {"ComDevies", "ComSounds", "Combo2", "Combo1"}) {
        auto* list = Find<QComboBox>(name);
        const int before = list->currentIndex();
        TurnWheel(list, -1);
        TurnWheel(list, 1);
        TurnWheel(list, -1);
        EXPECT_EQ(list->currentIndex(), before) << name;
        EXPECT_FALSE(list->hasFocus()) << name << ": the wheel does not give a list the focus";
    }
    // The unfocused wheel turns neither opened a device nor sent a word.
    EXPECT_THAT(platform.calls, IsEmpty()) << "nothing opened, nothing sent";

    // Once the user has clicked or tabbed into a list, the wheel moves it.
    auto* sounds = Find<QComboBox>("ComSounds");
    sounds->setFocus();
    // Focus can arrive after a return to the event loop, so the test waits for it before turning
    // the wheel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounds->hasFocus(); }));
    TurnWheel(sounds, -1);
    // One notch down moves the instrument from 44 to 45, and the choice sends a control change
    // with zero data bytes, then program change 0x2D, that is 45.
    EXPECT_EQ(sounds->currentIndex(), 45);
    EXPECT_THAT(platform.Words(), ElementsAre(0x0000B0u, 0x002DC0u));
}

// Lightness difference of two colours, 0 to 255: text needs a clear one.
int Contrast(const QColor& a, const QColor& b) { return std::abs(a.lightness() - b.lightness()); }

TEST_F(WindowFixture, OpenListsAreReadable) {
    Open();
    struct Case {
        const char* list;
        QColor background; // invalid: the toolkit's own colours
        QColor highlight;
    };
    const std::vector<Case> cases = {
        {"ComDevies", QColor(0x80, 0x80, 0xFF), QColor(0x00, 0x00, 0x80)},
        {"ComSounds", QColor(0x80, 0x80, 0xFF), QColor(0x00, 0x00, 0x80)},
        {"Combo2", {}, {}},
        {"Combo1", {}, {}},
    };
    for (const Case& c : cases) {
        auto* list = Find<QComboBox>(c.list);
        // The popup may be shown only after events run, so the test waits until the view is
        // visible before grabbing it.
        list->showPopup();
        QAbstractItemView* view = list->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); })) << c.list;
        const QImage picture = view->viewport()->grab().toImage();
        const QModelIndex current = view->model()->index(list->currentIndex(), 0);
        // The neighbour row is the next one when it exists, otherwise the previous one. For
        // example, a current index of 44 out of 128 compares with row 45, and a current index of 5
        // out of 6 compares with row 4.
        const int neighbour = list->currentIndex() + 1 < list->count() ? list->currentIndex() + 1 : list->currentIndex() - 1;
        const QModelIndex other = view->model()->index(neighbour, 0);
        // Right-hand ends of the rows: no text there, only the row's own colour.
        const QRect currentRow = view->visualRect(current);
        const QRect otherRow = view->visualRect(other);
        // The sample point is two pixels inside the row's right end, clamped to the grabbed image.
        // For example, a row ending at 300 in an image 250 wide is sampled at x = 247.
        const int x = std::min(currentRow.right(), picture.width() - 1) - 2;
        const QColor currentColour = picture.pixelColor(x, currentRow.center().y());
        const QColor otherColour = picture.pixelColor(x, otherRow.center().y());
        const QPalette palette = view->palette();
        if (c.background.isValid()) {
            EXPECT_EQ(otherColour, c.background) << c.list;
            EXPECT_EQ(currentColour, c.highlight) << c.list;
            // Lightness is (max+min)/2, so 0x000080 has 64 and white has 255: a difference of 191.
            EXPECT_GE(Contrast(Qt::white, c.highlight), 128) << c.list;
        } else {
            // For the lists with the toolkit's own colours, no exact colour is required, only that
            // the highlighted row differs and that both text roles stand clear of the rows.
            EXPECT_NE(currentColour, otherColour) << c.list << ": the highlighted row stands out";
            for (QPalette::ColorRole text : {QPalette::Text, QPalette::WindowText}) {
                EXPECT_GE(Contrast(palette.color(text), otherColour), 128) << c.list << " role " << text;
            }
            EXPECT_GE(Contrast(palette.color(QPalette::HighlightedText), currentColour), 100) << c.list;
        }
        // Each popup is closed before the next list opens its own.
        list->hidePopup();
    }
}

TEST_F(WindowFixture, OpeningTheDeviceListReadsTheDevicesAgainAndKeepsTheOpenOne) {
    Open();
    auto* devices = Find<QComboBox>("ComDevies");
    // Entry 0 is the built-in synthesizer with id -1, so entry 2 is the second port.
    window->SelectDeviceEntry(2); // Port B, id 1
    Forget();

    struct Case {
        const char* what;
        // Fields are the devices the platform reports now, the expected list as (text, id) pairs,
        // and the expected current index.
        std::vector<RecordingMidiPlatform::Device> now;
        std::vector<std::pair<QString, int>> listed;
        int selected;
    };
    const std::vector<Case> cases = {
        {"a port started before it", {{"Port C"}, {"Port A"}, {"Port B"}},
         {{"Built-in synthesizer", -1}, {"Port C", 0}, {"Port A", 1}, {"Port B", 2}}, 3},
        {"the open port gone", {{"Port A"}}, {{"Built-in synthesizer", -1}, {"Port A", 0}}, -1},
    };
    for (const Case& c : cases) {
        platform.devices = c.now;
        // Opening the popup is what makes the window read the devices again.
        devices->showPopup();
        std::vector<std::pair<QString, int>> listed;
        for (int i = 0; i < devices->count(); ++i) listed.emplace_back(devices->itemText(i), devices->itemData(i).toInt());
        devices->hidePopup();
        EXPECT_EQ(listed, c.listed) << c.what;
        // When the open port moves to a new position, the selection follows it (to 3 here). When
        // the open port is gone, nothing is selected (-1).
        EXPECT_EQ(devices->currentIndex(), c.selected) << c.what;
        // Even when the open port disappears from the list, the reread neither closes nor reopens
        // the device.
        EXPECT_THAT(platform.calls, IsEmpty()) << c.what << ": the open device stays open";
        EXPECT_EQ(platform.OpenCount(), 1u) << c.what;
    }
    EXPECT_THAT(messages, IsEmpty());
}

} // namespace
