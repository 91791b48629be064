#pragma once

#include "MidiInputs.h"
#include "PerformanceInputStage.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

class MidiOut;
class PostedCalls;
class QMainWindow;
class QMenu;
class SharedPerformance;

// The "MIDI 输入" menu: "none" and every input the system offers, any
// number of them on at once, none at start and nothing kept between runs.
// The list is read again each time the menu opens, on the inputs' thread;
// the menu fills in when it answers, so opening it never waits.
class MidiInputMenu : public QObject {
    Q_OBJECT
public:
    using Reporter = std::function<void(const QString& title, const QString& text)>;

    MidiInputMenu(QMainWindow& window, MidiOut& midi, SharedPerformance& performance,
                  const std::filesystem::path& applicationDirectory, Reporter report,
                  const std::atomic<bool>& quiet);
    ~MidiInputMenu() override;

    QMenu& Menu() const { return *menu; }
    MidiInputs& Inputs() { return *inputs; }

    // Reads the inputs again (the menu does so each time it opens).
    void Refresh();
    // A device change: what the inputs hold is released on the old device,
    // in the step that changes it (the striking lock is held).
    void ReleaseHeldLocked();
    // Power and the end: the inputs stop playing and let go of what they hold.
    void Silence();

private:
    void Rebuild();
    void RebuildLater();
    void Report(const MidiInputs::Failure& failure);

    QMainWindow& window;
    Reporter report;
    const std::atomic<bool>& quiet;
    QMenu* menu = nullptr;
    PostedCalls* toWindow = nullptr; // failures and new lists, handed over from the inputs' thread
    PerformanceInputStage stage;
    std::unique_ptr<MidiInputs> inputs;
};
