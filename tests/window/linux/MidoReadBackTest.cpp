#include "RecordingFixture.h"

#include <QProcess>
#include <QPushButton>

#include <gmock/gmock.h>

#include <algorithm>

// A performance played through the window (pointer, keys, the song),
// recorded, saved, and read back by mido: the file must hold the messages
// the device got, in order, at the times they were sent.
TEST_F(RecordingFixture, ARecordingReadBackByAnIndependentReaderHoldsWhatTheDeviceGot) {
    OpenWithDialogs();
    Forget();
    Files().RecordAction()->trigger();
    Slide(0, 5);
    for (Qt::Key key : {Qt::Key_1, Qt::Key_Q, Qt::Key_A, Qt::Key_Z}) Type(key);
    QTest::mouseClick(Find<QPushButton>("Command2"), Qt::LeftButton);
    QTest::qWait(1000); // some of the song's steps
    window->SongTimer().Stop();
    // Read once the song's thread has gone.
    const std::vector<std::uint32_t> words = platform.Words();
    const auto take = Files().Recording().Take();
    saveName = Scratch("performance");
    ASSERT_TRUE(Files().SavePerformance());
    EXPECT_TRUE(messages.empty());

    QProcess reader;
    reader.start(QStringLiteral(TONWICK_PYTHON), {QStringLiteral(TONWICK_MIDO_READER), Scratch("performance.mid")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("type 0 tracks 1 ticks 960 ends end_of_track"));

    // The take begins with the bank select and program change in force.
    std::vector<std::uint32_t> expected = {0x0000B0, 0x002CC0};
    expected.insert(expected.end(), words.begin(), words.end());
    ASSERT_EQ(take.size(), expected.size());
    // Notes still sounding when the take was saved (the song's, cut off) end
    // where it ends.
    ASSERT_GE(static_cast<std::size_t>(lines.size()), expected.size());
    while (static_cast<std::size_t>(lines.size()) > expected.size()) {
        const QStringList fields = lines.takeLast().split(' ');
        ASSERT_EQ(fields.size(), 4);
        EXPECT_EQ(fields[0].toUInt() & 0xF0, 0x80u);
        EXPECT_NEAR(fields[3].toLongLong(), take.back().microseconds, 1000);
    }
    long long last = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(' ');
        ASSERT_EQ(fields.size(), 4);
        const std::uint32_t word = fields[0].toUInt() | fields[1].toUInt() << 8 | fields[2].toUInt() << 16;
        EXPECT_EQ(word, expected[static_cast<std::size_t>(i)]) << i;
        const long long micros = fields[3].toLongLong();
        EXPECT_GE(micros, last) << i;
        EXPECT_NEAR(micros, take[static_cast<std::size_t>(i)].microseconds, 1000) << i;
        last = micros;
    }
    // Notes from the pointer, the keys and the song.
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](std::uint32_t w) { return (w & 0xF0) == 0x90; }), 8);
}
