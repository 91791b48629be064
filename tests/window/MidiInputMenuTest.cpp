// The MIDI 输入 menu over inputs of the test's own: the list with "none",
// several inputs on at once, what they play into the take, the release by a
// device change and by Power, one box per failing or vanished input.

#include "FakeInputSystem.h"
#include "MidiFileMenu.h"
#include "MidiInputMenu.h"
#include "WindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;

// Each FakeInputSystem the window creates is handed this one shared state, so the test can set the
// input names and open errors and read which inputs are open.
struct InputMenu : WindowFixture {
    std::shared_ptr<FakeInputSystem::Shared> inputs = std::make_shared<FakeInputSystem::Shared>();

    // The names are set before Open so that the first listing already has both inputs. Waiting for
    // the inputs to go idle and then processing events lets their results reach the menu before
    // the test looks.
    void OpenWithInputs() {
        inputs->names = {"keys:out", "pads:out"};
        Open();
        Inputs().UseSystem([this](std::string&) { return std::make_unique<FakeInputSystem>(inputs); });
        Inputs().WaitUntilIdle();
        QCoreApplication::processEvents();
    }

    MidiInputs& Inputs() { return window->Inputs().Inputs(); }
    QMenu* Menu() { return Find<QMenu>("mnu_MidiInput"); }

    // Returns nullptr when no action has exactly this text, so a caller must check or know that
    // the item is listed.
    QAction* Item(const QString& text) {
        for (QAction* action : Menu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    // After the trigger it waits for the input work and the queued events, so that check marks and
    // the open set are current when it returns.
    void TurnOn(const char* name) {
        QAction* item = Item(QString::fromUtf8(name));
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
        Inputs().WaitUntilIdle();
        QCoreApplication::processEvents();
    }

    void Play(const char* input, std::vector<unsigned char> bytes) {
        ASSERT_TRUE(PlayInto(*inputs, input, std::move(bytes))) << input << " is not open";
    }

    // Waits until the platform has `count` more words than `from`.
    bool WaitForWords(std::size_t count) {
        // The count is a total of all words since the last Forget, not an increase, so each caller
        // calls Forget just before playing.
        return QTest::qWaitFor([&] { return platform.Words().size() >= count; }, 5000);
    }
};

TEST_F(InputMenu, ListsTheInputsWithNoneAndNoneIsOnAtStart) {
    OpenWithInputs();
    QMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("MIDI 输入"));
    // Showing the menu prompts its list, and the wait allows for the items appearing only after
    // the signal.
    emit menu->aboutToShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Item(QStringLiteral("pads:out")) != nullptr; }));
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("none"), QStringLiteral("keys:out"), QStringLiteral("pads:out")}));
    EXPECT_TRUE(Item(QStringLiteral("none"))->isChecked());
    EXPECT_TRUE(inputs->open.empty());

    TurnOn("keys:out");
    TurnOn("pads:out");
    EXPECT_TRUE(Item(QStringLiteral("keys:out"))->isChecked());
    EXPECT_TRUE(Item(QStringLiteral("pads:out"))->isChecked());
    EXPECT_FALSE(Item(QStringLiteral("none"))->isChecked());
    EXPECT_EQ(inputs->open.size(), 2u);

    // Choosing none closes every open input at once.
    Item(QStringLiteral("none"))->trigger();
    Inputs().WaitUntilIdle();
    EXPECT_TRUE(inputs->open.empty());
    EXPECT_TRUE(Item(QStringLiteral("none"))->isChecked());
    EXPECT_TRUE(messages.empty());
}

TEST_F(InputMenu, InputsPlayThroughTheChosenDeviceWithTheSliderAndIntoTheTake) {
    OpenWithInputs();
    TurnOn("keys:out");
    TurnOn("pads:out");
    window->SetTransposeSlider(38);
    auto* record = window->Files().RecordAction();
    record->trigger();
    Forget();
    Play("keys:out", {0x92, 60, 99});
    Play("pads:out", {0xB0, 64, 127});
    Play("pads:out", {0xC0, 7});
    ASSERT_TRUE(WaitForWords(2));
    // Words pack status | data1 << 8 | data2 << 16. At slider 38 the note-on 0x92 60 99 comes out
    // on channel 1 as 0x633E90, which is note 62 velocity 99. The controller 0xB0 64 127 passes
    // unchanged as 0x7F40B0, and the program change adds no word.
    EXPECT_EQ(platform.Words(), (std::vector<std::uint32_t>{0x633E90, 0x7F40B0}));
    record->trigger();
    const std::vector<MidiFileEvent> take = window->Files().Recording().Take();
    ASSERT_GE(take.size(), 2u);
    // The take holds the note as sent, 62, not as played on the input.
    EXPECT_EQ(take[take.size() - 2].status, 0x90);
    EXPECT_EQ(take[take.size() - 2].data1, 62);
    EXPECT_EQ(take.back().status, 0xB0);
}

TEST_F(InputMenu, ADeviceChangeAndPowerReleaseWhatTheInputsHold) {
    OpenWithInputs();
    TurnOn("keys:out");
    Forget();
    Play("keys:out", {0x90, 60, 99});
    Play("keys:out", {0xB0, 64, 127});
    ASSERT_TRUE(WaitForWords(2));
    const MidiHandle first = platform.sent.back().handle;
    Forget();
    window->SelectDeviceEntry(1);
    std::vector<std::string> calls = platform.Calls();
    ASSERT_GE(calls.size(), 3u);
    // Before the close, the device change sends a note-off for key 60 and pedal 64 at 0 on the old
    // handle.
    EXPECT_EQ(calls[0], "send " + std::to_string(first) + " 003c80");
    EXPECT_EQ(calls[1], "send " + std::to_string(first) + " 0040b0");
    EXPECT_THAT(calls[2], HasSubstr("close"));

    // The input plays on, on the new device; Power lets go of it.
    Play("keys:out", {0x90, 62, 99});
    Play("keys:out", {0xB0, 66, 127});
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.Words().size() >= 2 + (calls.size() - 2); }, 5000));
    Forget();
    QTest::mouseClick(Find<QPushButton>("Command1"), Qt::LeftButton);
    calls = platform.Calls();
    ASSERT_EQ(calls.size(), 3u);
    // Power releases what was held after the change: note 62 (0x3e) and controller 66 (0x42).
    EXPECT_THAT(calls[0], HasSubstr(" 003e80"));
    EXPECT_THAT(calls[1], HasSubstr(" 0042b0"));
    EXPECT_THAT(calls[2], HasSubstr("close"));
    // Nothing more after Power.
    Play("keys:out", {0x90, 64, 99});
    // A short wait lets any late send show up before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(platform.Calls().size(), 3u);
}

TEST_F(InputMenu, AFailingAndAVanishedInputEachGiveOneBoxAndTheOtherPlaysOn) {
    // The error is set before the window opens, so the first attempt to turn on pads:out fails.
    inputs->openError["pads:out"] = "device is busy";
    OpenWithInputs();
    TurnOn("keys:out");
    TurnOn("pads:out");
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }, 5000));
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("pads:out"));
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("device is busy"));
    // A failed input stays unchecked.
    EXPECT_FALSE(Item(QStringLiteral("pads:out"))->isChecked());

    inputs->openError.clear();
    TurnOn("pads:out");
    {
        // The names are replaced while holding the fake's lock. Dropping keys:out from the list
        // makes that open input vanish.
        const std::lock_guard guard(inputs->lock);
        inputs->names = {"pads:out"};
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, 5000));
    // Many later checks of the inputs still give only the one box for the vanished input.
    QTest::qWait(1200); // several looks later: still one box for it
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[1].toStdString(), HasSubstr("keys:out"));
    Forget();
    // The input that remains keeps playing after the other has gone.
    Play("pads:out", {0x90, 60, 99});
    ASSERT_TRUE(WaitForWords(1));
}

} // namespace
