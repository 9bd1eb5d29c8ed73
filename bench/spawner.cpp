// kvbench's side of kvspawn (bench/kvspawn.cpp).
#include "spawner.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "child.h"
#include "spawnwire.h"

extern char** environ;

namespace {

int to = -1, from = -1;

}  // namespace

bool spawner_start(const char* path) {
    int req[2], rep[2];
    if (pipe2(req, O_CLOEXEC) != 0 || pipe2(rep, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, req[0], 0);
    posix_spawn_file_actions_adddup2(&fa, rep[1], 1);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid;
    int e = posix_spawn(&pid, path, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(req[0]);
    close(rep[1]);
    if (e != 0) return false;
    child_register(pid);
    to = req[1];
    from = rep[0];
    return true;
}

Spawned spawned(const std::vector<std::string>& args, bool quiet, double limit) {
    std::string bytes;
    for (const std::string& a : args) bytes += a + '\0';
    SpawnRequest q = {limit, quiet ? 1 : 0, (int)bytes.size()};
    SpawnReply r{};
    Spawned s;
    if (to < 0 || bytes.size() > (size_t)SPAWN_BYTES || !full(to, &q, sizeof q, false) ||
        !full(to, bytes.data(), bytes.size(), false) || !full(from, &r, sizeof r, true))
        return s;
    s.ran = r.ran != 0;
    s.status = r.status;
    s.seconds = r.seconds;
    s.ru = r.ru;
    return s;
}

double cpu_of(const Spawned& s) {
    auto sec = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; };
    return sec(s.ru.ru_utime) + sec(s.ru.ru_stime);
}
