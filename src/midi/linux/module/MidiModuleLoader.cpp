#include "AudioClientName.h"
#include "Verbatim.h"
#include "DeferredMidiPlatform.h"
#include "MidiPlatformFactory.h"
#include "LinuxMidiModule.h"
#include "LinuxMidiPlatformAssembly.h"
#include "UnavailableMidiPlatform.h"

#include <dlfcn.h>

#include <string>

namespace {

// The module stays loaded for the life of the process: the platform's
// threads and FluidSynth's own run its code until the very end.
std::unique_ptr<MidiPlatform> LoadLinuxMidiPlatform(const std::filesystem::path& applicationDirectory,
                                                     PostToOwner post) {
    const std::filesystem::path file = applicationDirectory / LinuxMidiModuleFile;
    dlerror();
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        return std::make_unique<UnavailableMidiPlatform>(BuiltInSynthesizerName,
                                                         "无法载入 " + Verbatim(file.string()) + "：" + Verbatim(dlerror()));
    }
    auto* create = reinterpret_cast<CreateLinuxMidiPlatformEntry>(dlsym(module, LinuxMidiModuleEntry));
    if (!create) {
        return std::make_unique<UnavailableMidiPlatform>(BuiltInSynthesizerName,
                                                         Verbatim(file.string()) + " 中没有 " + Verbatim(LinuxMidiModuleEntry));
    }
    return std::unique_ptr<MidiPlatform>(create(applicationDirectory, std::move(post)));
}

} // namespace

void PrepareMidiPlatform() { PrepareAudioEnvironment(); }

// The module is loaded when the platform is first used: the window asks for
// the devices once it is on screen, so the libraries load after it shows.
std::unique_ptr<MidiPlatform> CreateMidiPlatform(const std::filesystem::path& applicationDirectory, PostToOwner post) {
    return std::make_unique<DeferredMidiPlatform>([applicationDirectory, post = std::move(post)]() mutable {
        return LoadLinuxMidiPlatform(applicationDirectory, std::move(post));
    });
}
