/*
 * Builds the MIDI input menu and keeps it in step with the inputs. The menu is rebuilt from the
 * listed and turned-on names just before it shows and whenever the inputs ask. Calls from the
 * inputs' thread reach the window through PostedCalls, and failures become message boxes unless
 * quiet is set. The destructor silences the inputs before releasing them.
 */
#include "MidiInputMenu.h"

#include "MidiInputSystemFactory.h"
#include "PostedCalls.h"
#include "ReportedText.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The inputs' own phrases; the rest (RtMidi's, ALSA's, JACK's) as reported.
QString SystemText(const std::string& text) {
    // Only these exact phrases are translated; any other text goes through ReportedText as given.
    if (text == "JACK 服务器已停止") return MidiInputMenu::tr("JACK 服务器已停止");
    if (text == "MIDI 输入已消失") return MidiInputMenu::tr("MIDI 输入已消失");
    if (text == "MIDI 输入不可用") return MidiInputMenu::tr("MIDI 输入不可用");
    return ReportedText(text);
}

} // namespace

MidiInputMenu::MidiInputMenu(QMainWindow& window, MidiOut& midi, SharedPerformance& performance,
                             const std::filesystem::path& applicationDirectory, Reporter report,
                             const std::atomic<bool>& quiet)
    : window(window), report(std::move(report)), quiet(quiet), stage(performance, midi) {
    toWindow = new PostedCalls(this);
    menu = window.menuBar()->addMenu(tr("MIDI 输入"));
    menu->setObjectName(QStringLiteral("mnu_MidiInput"));
    inputs = std::make_unique<MidiInputs>(
        [applicationDirectory](std::string& error) { return CreateMidiInputSystem(applicationDirectory, error); },
        stage,
        [this](const MidiInputs::Failure& failure) {
            // failure is captured by value, so the posted call keeps its own copy after the
            // callback returns.
            toWindow->Post([this, failure] { Report(failure); });
        },
        [this] { RebuildLater(); });
    connect(menu, &QMenu::aboutToShow, this, &MidiInputMenu::Refresh);
    Rebuild();
}

// The inputs close before the window's output does.
MidiInputMenu::~MidiInputMenu() {
    Silence();
    inputs.reset();
}

void MidiInputMenu::Refresh() {
    // Rebuild first shows the list as last known; the reread list then comes back through the
    // inputs' rebuild callback.
    Rebuild();
    inputs->Refresh();
}

void MidiInputMenu::ReleaseHeldLocked() { inputs->ReleaseHeldLocked(stage.SinkLocked()); }

void MidiInputMenu::Silence() { inputs->Silence(); }

// Not from inside an item's own signal: rebuilding deletes the items.
void MidiInputMenu::RebuildLater() {
    toWindow->Post([this] { Rebuild(); });
}

void MidiInputMenu::Rebuild() {
    const std::vector<std::string> listed = inputs->Listed();
    const std::set<std::string> on = inputs->TurnedOn();
    menu->clear();
    QAction* none = menu->addAction(tr("none"));
    none->setObjectName(QStringLiteral("mnu_MidiInputNone"));
    none->setCheckable(true);
    // none is checked exactly when no input is on.
    none->setChecked(on.empty());
    connect(none, &QAction::triggered, this, [this] {
        inputs->CloseAll();
        RebuildLater();
    });
    for (const std::string& name : listed) {
        QAction* item = menu->addAction(Text(name));
        item->setCheckable(true);
        item->setChecked(on.count(name) != 0);
        // name is captured by value, because listed is local to Rebuild and is gone when the item
        // fires.
        connect(item, &QAction::triggered, this, [this, name](bool checked) {
            if (checked) {
                inputs->Open(name);
            } else {
                inputs->Close(name);
            }
            RebuildLater();
        });
    }
}

// One box per failure, with the system's text; the other inputs play on.
void MidiInputMenu::Report(const MidiInputs::Failure& failure) {
    Rebuild();
    // The menu is rebuilt even when quiet, so the list shows the failure even when no box appears.
    if (quiet) return;
    const QString text = failure.vanished
                             ? tr("MIDI 输入 %1 已不可用：%2").arg(Text(failure.input), SystemText(failure.text))
                             : tr("无法打开 MIDI 输入 %1：%2").arg(Text(failure.input), SystemText(failure.text));
    report(window.windowTitle(), text);
}
