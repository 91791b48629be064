// Typed characters seen before the focused control, once each, and only for
// the window the preview watches.
#include "KeyPreview.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

TEST(KeyPreviewCodes, KeysBecomeTheirCharacterCodes) {
    struct Case {
        int key;
        const char* text;
        int code;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Backspace, "\x08", 8}, {Qt::Key_Return, "\r", 13}, {Qt::Key_Enter, "\r", 13},
        {Qt::Key_Escape, "\x1b", 27},   {Qt::Key_5, "5", 53},       {Qt::Key_Exclam, "!", 33},
        {Qt::Key_QuoteLeft, "`", 96},   {Qt::Key_Backslash, "\\", 92}, {Qt::Key_Asterisk, "*", 42},
        {Qt::Key_Shift, "", -1},        {Qt::Key_Left, "", -1},
        {Qt::Key_Tab, "\t", -1},       {Qt::Key_Delete, "\x7f", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyPreview::CharacterCode(c.key, QString::fromLatin1(c.text)), c.code) << c.text;
    }
}

// A window with a text field and a list; the preview watches it.
struct PreviewFixture : ::testing::Test {
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        list = new QComboBox(window.get());
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        layout->addWidget(field);
        layout->addWidget(list);
        preview = new KeyPreview(window.get());
        QObject::connect(preview, &KeyPreview::characterTyped, [this](int code) { typed.push_back(code); });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void Focus(QWidget* widget) {
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    QComboBox* list = nullptr;
    KeyPreview* preview = nullptr;
    std::vector<int> typed;
};

TEST_F(PreviewFixture, EachCharacterIsSeenOnceAndTheFocusedControlStillGetsIt) {
    Focus(field);
    QTest::keyClicks(field, QStringLiteral("5q"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_THAT(typed, ElementsAre('5', 'q', 8));
    EXPECT_EQ(field->text(), QStringLiteral("5"));

    // A list ignores most characters, which then travel up to the window:
    // still seen once. Keys that type nothing are not seen.
    typed.clear();
    Focus(list);
    QTest::keyClick(list, Qt::Key_7);
    QTest::keyClick(list, Qt::Key_Escape);
    QTest::keyClick(list, Qt::Key_Shift);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_THAT(typed, ElementsAre('7', 27));
}

TEST_F(PreviewFixture, KeysOfAnotherWindowOrAModalDialogAreNotSeen) {
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    Focus(otherField);
    QTest::keyClick(otherField, Qt::Key_5);
    EXPECT_THAT(typed, IsEmpty());
    EXPECT_EQ(otherField->text(), QStringLiteral("5"));

    // A dialog over the watched window has the keys to itself.
    QDialog dialog(window.get());
    auto* dialogField = new QLineEdit(&dialog);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Focus(dialogField);
    QTest::keyClick(dialogField, Qt::Key_6);
    EXPECT_THAT(typed, IsEmpty());
    dialog.reject();

    // Once the preview is gone, nothing more is reported (and nothing breaks).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Focus(field);
    delete preview;
    QTest::keyClick(field, Qt::Key_8);
    EXPECT_THAT(typed, IsEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("8"));
}

} // namespace
