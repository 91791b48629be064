/*
 * Checks what the play button, a missing song file and the three ways of closing do to the MIDI
 * platform and to the window's controls. The song test drives a real song file through the song
 * clock and waits for the play button to come back, then compares every word sent with a list
 * built from the note helpers. Each closing way is run on a fresh window with a key just struck,
 * so the recorded calls must show the release before the device is closed.
 */
#include "WindowFixture.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QPushButton>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Words are packed with the status in the low byte, the note in the next and the velocity above
// it; a note-off carries velocity 0, so Off(32) is 0x2080.
std::uint32_t Off(int note) { return 0x80u | static_cast<std::uint32_t>(note) << 8; }
// Every note-on here has velocity 63: On(42) is 0x90 | 42 << 8 | 63 << 16 = 0x3F2A90.
std::uint32_t On(int note) { return 0x90u | static_cast<std::uint32_t>(note) << 8 | 63u << 16; }

TEST_F(WindowFixture, PlayButtonPlaysTheSongToItsEndLine) {
    // The end line is padded with spaces and the lines end in CR LF, so the song must still stop
    // at it and not run on.
    WriteDataFile("haap.txt", "3\r\n103\r\n End \r\n");
    Open();
    window->SelectDeviceEntry(1);
    window->SelectInstrumentEntry(0);
    // Transpose 40 is set before play so the test can see the song set it back to 32.
    window->SetTransposeSlider(40);
    Forget();

    auto* play = Find<QPushButton>("Command2");
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(play->isEnabled());
    // Play first closes the device chosen above and opens id -1, the entry the list shows at index
    // 0, before any song word is sent.
    EXPECT_THAT(platform.calls.front(), "close 2");
    EXPECT_EQ(platform.calls[1], "open -1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return play->isEnabled(); }, 5000));

    std::vector<std::uint32_t> expected = {0x0000B0u, 0x0009C0u,            // instrument 9
                                           Off(32), On(42), Off(42), On(66)}; // the note step 3
    // The end silences 65 notes, 32 through 96, with one note-off each.
    for (int k = 0; k < 65; ++k) expected.push_back(Off(32 + k));          // the end
    EXPECT_EQ(platform.Words(), expected);

    // These values after the song are the ones the song left, not the ones chosen before play.
    EXPECT_EQ(Find<QComboBox>("ComDevies")->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>("ComSounds")->currentIndex(), 9);
    EXPECT_EQ(Find<QScrollBar>("HScroll1")->value(), 32);
    EXPECT_EQ(Find<QLabel>("Label2")->text(), QStringLiteral("G#"));
    EXPECT_TRUE(messages.empty());
}

// With no song file, a click on play gives a single box naming the file, and nothing reaches the
// platform.
TEST_F(WindowFixture, MissingSongIsReportedAndThePlayerStaysIdle) {
    RemoveDataFile("haap.txt");
    Open();
    Forget();
    auto* play = Find<QPushButton>("Command2");
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("haap.txt"));
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(platform.calls.empty());
}

TEST_F(WindowFixture, PowerCloseItemAndWindowCloseEachCloseTheDeviceOnce) {
    const std::vector<std::pair<const char*, std::function<void(WindowFixture&)>>> ways = {
        {"Power", [](WindowFixture& f) { QTest::mouseClick(f.Find<QPushButton>("Command1"), Qt::LeftButton); }},
        {"menu", [](WindowFixture& f) { f.Find<QAction>("mnu_Close")->trigger(); }},
        {"window", [](WindowFixture& f) { f.window->close(); }},
    };
    for (const auto& [what, closeWindow] : ways) {
        Open();
        // The point (100, 60) on the board strikes a key, so a note is sounding when the window
        // closes.
        const QPoint key = window->findChild<QWidget*>("Picture1")->mapTo(window.get(), QPoint(100, 60));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, key);
        Forget();
        closeWindow(*this);
        EXPECT_FALSE(window->isVisible()) << what;
        // Exactly two calls are allowed: the note-off and then the close.
        ASSERT_EQ(platform.calls.size(), 2u) << what;
        EXPECT_THAT(platform.calls[0], HasSubstr("send")) << what << ": the sounding note is released first";
        EXPECT_THAT(platform.calls[1], HasSubstr("close")) << what;
        EXPECT_EQ(platform.OpenCount(), 0u) << what;
        window.reset();
        // Destroying the closed window must not release or close a second time.
        EXPECT_EQ(platform.calls.size(), 2u) << what << ": nothing more when the window goes";
    }
}

} // namespace
