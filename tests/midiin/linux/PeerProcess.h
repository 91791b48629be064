#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The input peer (InputPeer.cpp) run as a process of its own, as another
// program on the machine: commands go to its standard input.
class PeerProcess {
public:
    PeerProcess(const std::string& program, const std::string& name) {
        int toPeer[2];
        int fromPeer[2];
        if (pipe(toPeer) != 0 || pipe(fromPeer) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(toPeer[0], 0);
            dup2(fromPeer[1], 1);
            close(toPeer[1]);
            close(fromPeer[0]);
            execl(program.c_str(), program.c_str(), name.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toPeer[0]);
        close(fromPeer[1]);
        in = fdopen(toPeer[1], "w");
        out = fdopen(fromPeer[0], "r");
    }
    ~PeerProcess() { Kill(); }

    // Waits for the line the peer answers with (e.g. "ready").
    bool Expect(const std::string& wanted) {
        char line[256];
        while (out && std::fgets(line, sizeof line, out)) {
            if (std::string(line) == wanted + "\n") return true;
        }
        return false;
    }
    void Send(const std::string& command) {
        if (!in) return;
        std::fputs((command + "\n").c_str(), in);
        std::fflush(in);
    }
    // The lines it answers until `end`.
    std::vector<std::string> LinesUntil(const std::string& end) {
        std::vector<std::string> lines;
        char line[256];
        while (out && std::fgets(line, sizeof line, out)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (text == end) break;
            lines.push_back(text);
        }
        return lines;
    }
    bool Sync() {
        Send("sync");
        return Expect("synced");
    }
    // Gone at once, as a program that crashes or a keyboard pulled out.
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        in = out = nullptr;
    }

private:
    pid_t pid = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;
};
