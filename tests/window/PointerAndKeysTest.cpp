#include "WindowFixture.h"

#include "DragOutline.h"
#include "PianoKeyboard.h"

#include <gmock/gmock.h>

#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr int Transpose = 36;

// Counts the key presses that reach one widget.
struct KeyPressCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

struct PointerFixture : WindowFixture {
    QWindow* Handle() const { return window->windowHandle(); }

    QPoint OnBoard(int x, int y) const { return Find<PianoKeyboard>("Picture1")->mapTo(window.get(), QPoint(x, y)); }

    // Presses at (fromX, y) of the board, slides pixel by pixel to toX, releases.
    // Waits for the button poll to find the button up, as it does 100 ms
    // after start-up, so that even key 0 (every slot's start) sounds.
    void Slide(int fromX, int toX, int y) {
        WaitForRestrike();
        QTest::mousePress(Handle(), Qt::LeftButton, {}, OnBoard(fromX, y));
        for (int x = fromX + 1; x <= toX; ++x) QTest::mouseMove(Handle(), OnBoard(x, y));
        QTest::mouseRelease(Handle(), Qt::LeftButton, {}, OnBoard(toX, y));
    }

    std::vector<int> KeysSounded() const {
        std::vector<int> keys;
        for (int note : NoteOns()) keys.push_back(note - Transpose);
        return keys;
    }
};

TEST_F(PointerFixture, SlidingAcrossTheUpperPartSoundsEveryKeyInTurn) {
    Open();
    Forget();
    Slide(4, PianoKeyboard::KeyRect(4).center().x(), 10);
    EXPECT_THAT(KeysSounded(), ElementsAre(0, 1, 2, 3, 4));
    // Each new key cuts the one before: off 0+T (nothing sounded yet), on 0, off 0, on 1, ...
    const std::vector<std::uint32_t> words = platform.Words();
    ASSERT_EQ(words.size(), 10u);
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        EXPECT_EQ(words[i] & 0xF0, 0x80u);
        EXPECT_EQ(words[i + 1] & 0xF0, 0x90u);
        if (i > 0) {
            EXPECT_EQ((words[i] >> 8) & 0x7F, (words[i - 1] >> 8) & 0x7F);
        }
    }
}

TEST_F(PointerFixture, SlidingAcrossTheLowerPartSoundsOnlyWhiteKeys) {
    Open();
    Forget();
    Slide(4, PianoKeyboard::KeyRect(4).center().x(), 60);
    EXPECT_THAT(KeysSounded(), ElementsAre(0, 2, 4));
}

TEST_F(PointerFixture, ClickSoundsItsKeyAndReleaseLeavesItSounding) {
    Open();
    // The button poll is held back from here on, so that no restrike is
    // allowed after the click, however slowly a busy machine runs the test.
    Find<QTimer>("Timer1")->stop();
    Forget();
    const QPoint key24 = PianoKeyboard::KeyRect(24).center();
    QTest::mouseClick(Handle(), Qt::LeftButton, {}, OnBoard(key24.x(), key24.y()));
    EXPECT_THAT(platform.Words(), ElementsAre(0x000000u | 0x80 | (36 << 8), 0x90u | (60 << 8) | (63 << 16)));

    // Moving off the board while the button is held, and the release, send
    // nothing.
    Forget();
    QTest::mousePress(Handle(), Qt::LeftButton, {}, OnBoard(key24.x(), 20));
    QTest::mouseMove(Handle(), OnBoard(key24.x(), -40));
    QTest::mouseRelease(Handle(), Qt::LeftButton, {}, OnBoard(key24.x(), -40));
    EXPECT_THAT(platform.Words(), IsEmpty()) << "the same key before any poll is not struck again";
}

TEST_F(PointerFixture, OutlineOfThePressedKeyFollowsTheSlideAndGoesOnRelease) {
    Open();
    auto* board = Find<PianoKeyboard>("Picture1");
    const QImage keysBefore = board->grab().toImage();

    // Pressed 5 pixels right of and 30 below the corner of key 24 (white),
    // then slid over the black key beside it and off the board's top edge.
    const QRect key24 = PianoKeyboard::KeyRect(24);
    const QPoint grab = key24.topLeft() + QPoint(5, 30);
    QTest::mousePress(Handle(), Qt::LeftButton, {}, OnBoard(grab.x(), grab.y()));
    const DragOutline* outline = board->Outline();
    ASSERT_NE(outline, nullptr);
    for (const QPoint pointer : {grab, grab + QPoint(9, -2), grab + QPoint(9, -50)}) {
        QTest::mouseMove(Handle(), OnBoard(pointer.x(), pointer.y()));
        EXPECT_TRUE(outline->isVisible());
        EXPECT_EQ(outline->geometry(), QRect(OnBoard(pointer.x(), pointer.y()) - QPoint(5, 30), key24.size()))
            << "the frame is held where the key was grabbed";
    }

    // Back over the keys: the frame is drawn over them, inverting what lies
    // beneath, while the keys themselves keep their look.
    const QPoint over = key24.topLeft() + QPoint(20, 5);
    QTest::mouseMove(Handle(), OnBoard(over.x() + 5, over.y() + 30));
    const QPoint corner = OnBoard(over.x(), over.y());
    const QRgb withOutline = window->grab().toImage().pixel(corner);
    EXPECT_EQ(board->grab().toImage(), keysBefore) << "no key changes its look";

    QTest::mouseRelease(Handle(), Qt::LeftButton, {}, OnBoard(over.x() + 5, over.y() + 30));
    EXPECT_FALSE(outline->isVisible());
    const QRgb without = window->grab().toImage().pixel(corner);
    EXPECT_EQ(withOutline & 0xFFFFFF, ~without & 0xFFFFFF) << "the frame inverts the pixels under it";
}

TEST_F(PointerFixture, PointerOverTheMuteStripSilencesEveryKey) {
    Open();
    Forget();
    auto* strip = Find<QLabel>("Label1");
    QTest::mouseMove(Handle(), strip->mapTo(window.get(), QPoint(100, 10)));
    QTest::mouseMove(Handle(), strip->mapTo(window.get(), QPoint(101, 10)));
    const std::vector<std::uint32_t> words = platform.Words();
    ASSERT_EQ(words.size(), 130u);
    for (int k = 0; k < 65; ++k) {
        EXPECT_EQ(words[static_cast<std::size_t>(k)], 0x80u | static_cast<std::uint32_t>(Transpose + k) << 8);
    }
}

TEST_F(PointerFixture, TypingPlaysWhileAListHasTheFocusAndTheListStillGetsIt) {
    Open();
    auto* sounds = Find<QComboBox>("ComSounds");
    sounds->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounds->hasFocus(); }));
    KeyPressCounter counter;
    sounds->installEventFilter(&counter);
    Forget();

    QTest::keyClick(sounds, Qt::Key_5, Qt::NoModifier);
    const int key = window->Keys()[7]; // digit 5 is slot 6; range 1 starts at entry 1
    EXPECT_THAT(KeysSounded(), ElementsAre(key));
    EXPECT_EQ(counter.presses, 1);

    // An auto-repeat of the same key before any poll does not sound again; Shift types nothing.
    QTest::keyPress(sounds, Qt::Key_5, Qt::NoModifier);
    QTest::keyClick(sounds, Qt::Key_Shift);
    EXPECT_THAT(KeysSounded(), ElementsAre(key));
    EXPECT_EQ(counter.presses, 3);
    sounds->removeEventFilter(&counter);
}

} // namespace
