#pragma once
// A power cut, as the disk sees it. A VFS wrapping SQLite's default one keeps,
// for every file of one folder, what it held at its last sync (its durable
// state) and the writes, truncations and deletions since; at a chosen event
// (a write, sync, truncation or deletion, counted from arm()) the power goes:
// each file keeps its durable state plus none, all or a random subset of the
// later changes, split into 512-byte sectors. A file's creation lasts only once
// it has been synced (the default VFS syncs a journal's folder then); a
// deletion only when SQLite asks for the folder to be synced with it. After
// the cut every read and write fails, as on a machine that is off.
//
// Installed as the default VFS, so the program's own store code runs on it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace crash_vfs {

enum class Keep { none, all, random };

// Registers the wrapper as the default VFS (once).
void install();

// Starts counting the events on the files in `folder` (whose present contents
// count as durable); the power goes at event number cut_at (1-based; 0: never).
// With ignore_syncs, syncs make nothing durable: the disk as synchronous=OFF
// leaves it.
void arm(const std::string& folder, std::uint64_t cut_at, Keep keep, std::uint32_t seed, bool ignore_syncs = false);

// Stops counting. Returns the events seen since arm().
std::uint64_t disarm();

// Whether the power has gone.
bool cut();

// Cuts the power now (the folder must be armed).
void cut_now();

// What each file of the folder holds after the cut (absent: the file is
// gone). Empty before a cut.
std::map<std::string, std::optional<std::string>> images();

// The folder as after the reboot: every file replaced by its image.
void write_images();

}  // namespace crash_vfs
