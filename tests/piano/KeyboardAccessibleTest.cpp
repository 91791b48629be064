// The board as a screen reader sees it: 65 buttons named for what they sound,
// with a press action, made by the factory a program installs.
#include "KeyName.h"
#include "KeyboardAccessible.h"
#include "PianoKeyboard.h"

#include <gmock/gmock.h>

#include <QTest>

#include <memory>
#include <set>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Installed for the whole suite. It returns a KeyboardAccessible only for widgets whose class name
// is PianoKeyboard, which makes the static_cast valid; for any other object it returns nullptr.
QAccessibleInterface* BoardFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("PianoKeyboard") && object->isWidgetType()) {
        return new KeyboardAccessible(static_cast<PianoKeyboard*>(object));
    }
    return nullptr;
}

struct AccessibleFixture : ::testing::Test {
    // Installed once per suite and removed afterwards, so the factory does not reach into other
    // suites.
    static void SetUpTestSuite() { QAccessible::installFactory(BoardFactory); }
    static void TearDownTestSuite() { QAccessible::removeFactory(BoardFactory); }

    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(960, 120);
        board = new PianoKeyboard(window.get());
        board->move(20, 30);
        // Each key the board reports is appended to struck, which the press-action test reads.
        QObject::connect(board, &PianoKeyboard::keyDraggedOver, [this](int key) { struck.push_back(key); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The query must reach BoardFactory for the board; otherwise the null check stops the
        // test.
        element = QAccessible::queryAccessibleInterface(board);
        ASSERT_NE(element, nullptr);
    }

    std::unique_ptr<QWidget> window;
    PianoKeyboard* board = nullptr;
    QAccessibleInterface* element = nullptr;
    std::vector<int> struck;
};

TEST_F(AccessibleFixture, EveryKeyIsAButtonNamedForWhatItSoundsWhereItIsDrawn) {
    ASSERT_EQ(element->role(), QAccessible::Grouping);
    ASSERT_EQ(element->childCount(), 65);
    // Indices outside 0..64 give no child.
    EXPECT_EQ(element->child(-1), nullptr);
    EXPECT_EQ(element->child(65), nullptr);
    // At 37 the names shift so that white keys may sound sharps. At each transposition every name
    // must match KeyName and all 65 must differ.
    for (int transpose : {0, 36, 37}) {
        SCOPED_TRACE(transpose);
        board->NameKeysFrom(transpose);
        std::set<QString> names;
        for (int key = 0; key < 65; ++key) {
            QAccessibleInterface* keyElement = element->child(key);
            ASSERT_NE(keyElement, nullptr) << key;
            EXPECT_EQ(keyElement->text(QAccessible::Name), KeyName(key, transpose)) << key;
            EXPECT_EQ(keyElement->role(), QAccessible::PushButton);
            EXPECT_EQ(keyElement->parent(), element);
            EXPECT_EQ(element->indexOfChild(keyElement), key);
            const QRect drawn = PianoKeyboard::KeyRect(key);
            // The child rect is the drawn key rect moved to screen coordinates through
            // mapToGlobal, so childAt at its centre must find the same key.
            EXPECT_EQ(keyElement->rect(), QRect(board->mapToGlobal(drawn.topLeft()), drawn.size())) << key;
            EXPECT_EQ(element->childAt(keyElement->rect().center().x(), keyElement->rect().center().y()), keyElement);
            names.insert(keyElement->text(QAccessible::Name));
        }
        EXPECT_EQ(names.size(), 65u);
    }
    // Names stay as the last NameKeysFrom(37) set them: key 25 at 37 sounds D4 on a black key.
    EXPECT_EQ(element->child(25)->text(QAccessible::Name), QString::fromUtf8("D4 黑键")) << "named from 37, the last transposition";
    EXPECT_EQ(element->indexOfChild(element), -1);
}

TEST_F(AccessibleFixture, APressActionStrikesItsKeyAndTheStateFollowsTheBoard) {
    for (int key : {0, 25, 64}) {
        QAccessibleActionInterface* action = element->child(key)->actionInterface();
        ASSERT_NE(action, nullptr);
        EXPECT_THAT(action->actionNames(), ElementsAre(QAccessibleActionInterface::pressAction()));
        // showMenuAction is not among the action names, so doing it must strike nothing; only the
        // three presses reach struck.
        action->doAction(QAccessibleActionInterface::showMenuAction());
        action->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_THAT(struck, ElementsAre(0, 25, 64));

    QAccessibleInterface* key = element->child(10);
    // Keys are not focusable, and their disabled and invisible states follow the board's enabled
    // and shown state.
    EXPECT_FALSE(key->state().focusable);
    EXPECT_FALSE(key->state().invisible);
    board->setEnabled(false);
    EXPECT_TRUE(key->state().disabled);
    board->hide();
    EXPECT_TRUE(key->state().invisible);
}

TEST_F(AccessibleFixture, TheKeysGoWithTheBoard) {
    std::vector<QAccessible::Id> ids;
    for (int key : {0, 30, 64}) ids.push_back(QAccessible::uniqueId(element->child(key)));
    // Deleting the board must also drop its key interfaces, so each id saved before no longer
    // resolves.
    delete board;
    for (QAccessible::Id id : ids) EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << id;
}

} // namespace
