// The board under the pointer: which key each press and slide reports, with
// the toolkit's implicit grab simulated (events go to the window, not to the
// board directly).
#include "DragOutline.h"
#include "PianoKeyboard.h"
#include "Twips.h"

#include <gmock/gmock.h>

#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <memory>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Consecutive repeats folded into one: the keys a slide passed over, in order.
std::vector<int> Distinct(const std::vector<int>& keys) {
    std::vector<int> folded;
    for (int key : keys) {
        if (folded.empty() || folded.back() != key) folded.push_back(key);
    }
    return folded;
}

// The board placed away from its window's corner, so board and window
// coordinates differ.
struct BoardFixture : ::testing::Test {
    static constexpr QPoint BoardAt{30, 40};

    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(960, 160);
        board = new PianoKeyboard(window.get());
        board->move(BoardAt);
        QObject::connect(board, &PianoKeyboard::keyDraggedOver, [this](int key) { reported.push_back(key); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QWindow* Handle() const { return window->windowHandle(); }
    static QPoint OnBoard(QPoint p) { return BoardAt + p; }

    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(Handle(), button, {}, OnBoard(p)); }
    void Move(QPoint p) { QTest::mouseMove(Handle(), OnBoard(p)); }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(Handle(), button, {}, OnBoard(p)); }

    std::unique_ptr<QWidget> window;
    PianoKeyboard* board = nullptr;
    std::vector<int> reported;
};

TEST(PianoKeyboardGeometry, KeysLieWhereTheBoardDrawsThem) {
    // White key j starts 16 pixels after white key j-1; black keys sit 12 pixels into the white key below.
    EXPECT_EQ(PianoKeyboard::KeyRect(0), QRect(0, 0, 17, 69));
    EXPECT_EQ(PianoKeyboard::KeyRect(1), QRect(12, 0, 9, 41));
    EXPECT_EQ(PianoKeyboard::KeyRect(6), QRect(60, 0, 9, 41));
    EXPECT_EQ(PianoKeyboard::KeyRect(63), QRect(Px(8940 - 120), 0, 9, 41));
    EXPECT_EQ(PianoKeyboard::KeyRect(64).right(), Px(9000 - 120) + 16);
    int white = 0;
    for (int key = 0; key < PianoKeyboard::KeyCount; ++key) {
        white += !PianoKeyboard::IsBlackKey(key);
        EXPECT_EQ(PianoKeyboard::KeyAt(PianoKeyboard::KeyRect(key).center()), key) << key;
    }
    EXPECT_EQ(white, 38);
    EXPECT_EQ(PianoKeyboard::KeyAt(QPoint(700, 10)), -1);
}

TEST(PianoKeyboardGeometry, OverlapsGoToTheBlackKeyThenToTheRightHandWhiteKey) {
    struct Case {
        QPoint point;
        int key;
    };
    const std::vector<Case> cases = {
        {{12, 0}, 1},   // a black key's corner lies over white key 0
        {{14, 40}, 1},  // a black key's last row
        {{14, 41}, 0},  // just below it: white again
        {{16, 60}, 2},  // the pixel shared by keys 0 and 2 belongs to 2
        {{15, 60}, 0},
        {{-1, 10}, -1}, {{10, 69}, -1}, {{PianoKeyboard::KeyRect(64).right() + 1, 10}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(PianoKeyboard::KeyAt(c.point), c.key) << c.point.x() << "," << c.point.y();
}

TEST_F(BoardFixture, ASlideWithTheButtonHeldReportsTheKeyUnderThePointerAtEveryStep) {
    struct Case {
        const char* what;
        int y;
        int fromX;
        int toX;
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {
        {"upper part: black keys are hit first", 10, 4, PianoKeyboard::KeyRect(4).center().x(), {0, 1, 2, 3, 4}},
        {"lower part: only white keys", 60, 4, PianoKeyboard::KeyRect(4).center().x(), {0, 2, 4}},
        {"leftwards over the octave's top", 10, PianoKeyboard::KeyRect(12).center().x(), PianoKeyboard::KeyRect(9).center().x(),
         {12, 11, 10, 9}},
        {"within one key", 60, PianoKeyboard::KeyRect(24).left() + 2, PianoKeyboard::KeyRect(24).left() + 8, {24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        Press({c.fromX, c.y});
        const int step = c.toX >= c.fromX ? 1 : -1;
        int moves = 0;
        for (int x = c.fromX + step; x != c.toX + step; x += step, ++moves) Move({x, c.y});
        Release({c.toX, c.y});
        EXPECT_THAT(Distinct(reported), ElementsAreArray(c.keys));
        // The board itself drops no repeats: the press and each move report.
        EXPECT_EQ(reported.size(), static_cast<std::size_t>(moves + 1));
    }
}

TEST_F(BoardFixture, OffTheKeysAndWithoutTheButtonNothingIsReported) {
    const QPoint key24 = PianoKeyboard::KeyRect(24).center();
    // Off the top of the board and back, the button held all along: the board
    // keeps the pointer and reports the key again on the way back.
    Press(key24);
    Move({key24.x(), -30});
    Move({key24.x() + 1, -30});
    Move(key24);
    Release(key24);
    EXPECT_THAT(reported, ElementsAre(24, 24));

    // Moves with no button down, a press of the other button, and a slide
    // begun beside the board (the window keeps that pointer) report nothing.
    reported.clear();
    Move(key24 + QPoint(1, 0));
    Move(PianoKeyboard::KeyRect(26).center());
    Press(key24, Qt::RightButton);
    Move(PianoKeyboard::KeyRect(28).center());
    Release(PianoKeyboard::KeyRect(28).center(), Qt::RightButton);
    Press({-10, 10});
    Move(PianoKeyboard::KeyRect(0).center());
    Move(PianoKeyboard::KeyRect(1).center());
    Release(PianoKeyboard::KeyRect(1).center());
    EXPECT_THAT(reported, IsEmpty());
}

TEST_F(BoardFixture, AMoveThatFindsThePrimaryButtonUpEndsTheSlide) {
    Press(PianoKeyboard::KeyRect(24).center());
    ASSERT_NE(board->Outline(), nullptr);
    EXPECT_TRUE(board->Outline()->isVisible());
    // The release went elsewhere (a message box took the pointer); the next
    // move the board gets has only the other button down. A move with no
    // button at all never reaches the board: it does not track the pointer.
    const QPointF at = PianoKeyboard::KeyRect(26).center();
    QMouseEvent other(QEvent::MouseMove, at, board->mapToGlobal(at), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(board, &other);
    EXPECT_FALSE(board->Outline()->isVisible());
    // The slide is over: a later move with the primary button down starts none.
    QMouseEvent primary(QEvent::MouseMove, at, board->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board, &primary);
    EXPECT_THAT(reported, ElementsAre(24));
    Release(PianoKeyboard::KeyRect(26).center());
}

TEST_F(BoardFixture, TheOutlineIsPlacedInTheWindowWhereTheKeyWasGrabbed) {
    const QRect key3 = PianoKeyboard::KeyRect(3);
    const QPoint grab = key3.topLeft() + QPoint(4, 20);
    Press(grab);
    const DragOutline* outline = board->Outline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->parentWidget(), window.get());
    EXPECT_EQ(outline->geometry(), QRect(OnBoard(key3.topLeft()), key3.size()));
    Move(grab + QPoint(50, -10));
    EXPECT_EQ(outline->geometry(), QRect(OnBoard(key3.topLeft() + QPoint(50, -10)), key3.size()));
    Release(grab + QPoint(50, -10));
    EXPECT_FALSE(outline->isVisible());
}

TEST_F(BoardFixture, PressKeyStrikesOnlyKeysOfTheBoard) {
    for (int key : {-1, 0, 31, 64, 65}) board->PressKey(key);
    EXPECT_THAT(reported, ElementsAre(0, 31, 64));
}

} // namespace
