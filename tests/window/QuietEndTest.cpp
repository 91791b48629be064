// Once the program ends quietly (a signal, the session's end, the display's
// loss), nothing starts again: no device opens, no instrument is sent and
// the song's clock stays still, also in a handler the end interrupted.
#include "WindowFixture.h"

#include <QPushButton>

#include <functional>

namespace {

TEST_F(WindowFixture, AnEndInsidePlaysBoxLeavesTheRestOfPlayUndone) {
    Open();
    platform.mapper.openResult = midi_result::Error; // Play's device fails: its box comes up
    Forget();
    std::size_t callsAtTheEnd = 0;
    whileMessageShows = [&] {
        window->ReleaseDeviceQuietly(); // the end's request, run by the box's loop
        callsAtTheEnd = platform.calls.size();
    };

    QTest::mouseClick(Find<QPushButton>("Command2"), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u) << "the failed open's box";
    QTest::qWait(400); // longer than two song steps

    const std::vector<std::string> after(platform.calls.begin() + static_cast<std::ptrdiff_t>(callsAtTheEnd),
                                         platform.calls.end());
    EXPECT_TRUE(after.empty()) << after.front();
    EXPECT_FALSE(window->SongTimer().Running());
}

TEST_F(WindowFixture, AfterAQuietEndNoChoiceOpensSendsOrStartsAnything) {
    const std::vector<std::pair<const char*, std::function<void(WindowFixture&)>>> choices = {
        {"device", [](WindowFixture& f) { f.window->SelectDeviceEntry(1); }},
        {"device list", [](WindowFixture& f) {
             auto* devices = f.Find<QComboBox>("ComDevies");
             devices->setCurrentIndex(2);
             emit devices->activated(2);
         }},
        {"instrument", [](WindowFixture& f) { f.window->SelectInstrumentEntry(3); }},
        {"play", [](WindowFixture& f) { QTest::mouseClick(f.Find<QPushButton>("Command2"), Qt::LeftButton); }},
    };
    for (const auto& [name, choose] : choices) {
        SCOPED_TRACE(name);
        Open();
        window->ReleaseDeviceQuietly();
        Forget();
        choose(*this);
        QTest::qWait(200);
        EXPECT_TRUE(platform.calls.empty()) << platform.calls.front();
        EXPECT_FALSE(window->SongTimer().Running());
        window.reset();
    }
}

} // namespace
