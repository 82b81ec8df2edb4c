/*
 * Registers an SQLite file layer that passes work on to the "unix" one while simulating a power
 * cut. Between arm and disarm, writes, truncations, syncs and deletions in one folder are counted
 * as events and recorded per file, as a durable content plus the changes made since. At the chosen
 * event, or on cut_now, the recorded changes are kept or dropped to build an image of each file,
 * and from then on the folder's files refuse work until the next arm. write_images then puts the
 * images on the real disk, for a reopened database to recover from. One mutex guards the shared
 * state.
 */
#include "support/crash_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

namespace crash_vfs {
namespace {

// The unit in which a cut keeps or loses written data, see x_write.
constexpr std::size_t kSector = 512;

// A write of data at offset, a truncation to offset, or the file's deletion.
struct Change {
    enum Kind { write, truncate, remove } kind = write;
    std::int64_t offset = 0;
    std::string data;
};

// What a cut can leave of one file: the durable content with all, none or a random choice of the
// later changes applied to it. An entry outlives the file's deletion, so a file created again
// under the same path carries on with the same history.
struct FileState {
    std::optional<std::string> durable;  // absent: not durably there
    std::vector<Change> since;           // in order
};

// Guarded by mutex, which the helpers taking a State& expect to be held already. dead outlasts
// disarm and is cleared by arm; images stays empty until a cut fills it.
struct State {
    std::mutex mutex;
    std::string folder;
    bool armed = false;
    bool dead = false;
    bool ignore_syncs = false;
    std::uint64_t events = 0;
    std::uint64_t cut_at = 0;
    Keep keep = Keep::none;
    std::mt19937 random;
    std::map<std::string, FileState> files;
    std::map<std::string, std::optional<std::string>> images;
};

State& state() {
    static State* s = new State;  // outlives every store worker
    return *s;
}

sqlite3_vfs* parent = nullptr;
sqlite3_vfs wrapper;

// Gives an empty string for a file that can't be opened as well as for an empty one, so file_state
// checks for existence first.
std::string read_real(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file of the folder: counted while armed, refused once the power is gone
// (until the next arm, whatever disarm says: nothing may reach the disk of a
// machine that is off).
bool tracked(const State& s, const std::string& path) {
    // The added slash keeps a sibling out: with the folder /t/a, the path /t/ab/x does not match.
    return !s.folder.empty() && path.rfind(s.folder + "/", 0) == 0 && (s.armed || s.dead);
}

void apply(std::optional<std::string>& file, const Change& c) {
    if (c.kind == Change::write) {
        if (!file) file.emplace();
        const auto end = static_cast<std::size_t>(c.offset) + c.data.size();
        // An earlier write may have been dropped by the cut, so the gap is filled with zeros. If
        // the file was empty and of two sector writes at 0 and 512 just the second is kept, the
        // image has 1,024 bytes, the first 512 of them zero.
        if (file->size() < end) file->resize(end, '\0');
        std::memcpy(file->data() + c.offset, c.data.data(), c.data.size());
    } else if (c.kind == Change::truncate) {
        // Truncating an absent file does not create it, unlike a write.
        if (file) file->resize(static_cast<std::size_t>(c.offset), '\0');
    } else {
        file.reset();
    }
}

// The power goes: every tracked file's image. Under the mutex.
void cut_power(State& s) {
    s.dead = true;
    s.images.clear();
    for (auto& [path, f] : s.files) {
        std::optional<std::string> image = f.durable;
        for (const Change& c : f.since) {
            // A random number is drawn per change in random mode alone. The files come in path
            // order and the changes in recorded order, so the same seed and the same history give
            // the same images.
            const bool kept = s.keep == Keep::all || (s.keep == Keep::random && (s.random() & 1));
            if (kept) apply(image, c);
        }
        s.images[path] = image;
    }
}

// Counts one event; false once the power is gone (the event does not happen).
bool event(State& s) {
    if (s.dead) return false;
    ++s.events;
    // With cut_at 3, events 1 and 2 happen and the third is refused. Callers ask here before they
    // record a change, so the refused event is in no image. With cut_at 0 events are counted but
    // none triggers a cut.
    if (s.cut_at != 0 && s.events == s.cut_at) {
        cut_power(s);
        return false;
    }
    return true;
}

// Must run before the real operation that changes the file: on first sight the disk's content is
// taken as durable, and a write already passed on would wrongly count as such.
FileState& file_state(State& s, const std::string& path) {
    auto it = s.files.find(path);
    if (it == s.files.end()) {
        // First seen: as it is on the disk now, which counts as durable.
        FileState f;
        if (std::filesystem::exists(path)) f.durable = read_real(path);
        it = s.files.emplace(path, std::move(f)).first;
    }
    return it->second;
}

// SQLite allocates this as raw bytes and hands it back as sqlite3_file*, so base has to come first
// for the casts to hold. The parent's own file object lies directly behind it. No constructor or
// destructor runs, hence the plain pointer to path, which x_open allocates and x_close deletes.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string* path;
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const std::string& path_of(sqlite3_file* f) { return *reinterpret_cast<File*>(f)->path; }

int x_close(sqlite3_file* f) {
    File* file = reinterpret_cast<File*>(f);
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    delete file->path;
    return rc;
}

int x_read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // Until the cut, reads go to the real file and so see writes that were not yet synced, as
        // on a running machine.
        if (s.dead && tracked(s, path_of(f))) return SQLITE_IOERR_READ;
    }
    return real_of(f)->pMethods->xRead(real_of(f), buffer, amount, offset);
}

int x_write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    State& s = state();
    // Held across the real write too, so that x_sync in another thread can't read the file and
    // clear the list between the recording of a change and its arrival on disk.
    std::lock_guard lock(s.mutex);
    if (tracked(s, path_of(f))) {
        if (!event(s)) return SQLITE_IOERR_WRITE;
        FileState& fs = file_state(s, path_of(f));
        // One change per sector, so that a cut can keep part of a page.
        const char* data = static_cast<const char*>(buffer);
        for (std::int64_t at = offset; at < offset + amount;) {
            // Ends the piece at the next sector boundary or at the end of the write. 100 bytes at
            // offset 1000 become 24 bytes at 1000 and 76 bytes at 1024.
            const std::int64_t end = std::min<std::int64_t>(offset + amount, (at / kSector + 1) * kSector);
            fs.since.push_back(
                Change{Change::write, at, std::string(data + (at - offset), static_cast<std::size_t>(end - at))});
            at = end;
        }
    }
    return real_of(f)->pMethods->xWrite(real_of(f), buffer, amount, offset);
}

int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (tracked(s, path_of(f))) {
        if (!event(s)) return SQLITE_IOERR_TRUNCATE;
        file_state(s, path_of(f)).since.push_back(Change{Change::truncate, size, {}});
    }
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}

int x_sync(sqlite3_file* f, int flags) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const bool mine = tracked(s, path_of(f));
    // A sync is an event as well; if the power goes at this one, nothing becomes durable through
    // it.
    if (mine && !event(s)) return SQLITE_IOERR_FSYNC;
    const int rc = real_of(f)->pMethods->xSync(real_of(f), flags);
    // With ignore_syncs the caller still gets SQLITE_OK while the changes stay pending, like a
    // disk that reports a sync it has not done.
    if (mine && rc == SQLITE_OK && !s.ignore_syncs) {
        FileState& fs = file_state(s, path_of(f));
        fs.durable = read_real(path_of(f));
        fs.since.clear();
    }
    return rc;
}

int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.dead && tracked(s, path_of(f))) return SQLITE_IOERR_FSTAT;
    }
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
}

// Locking and the calls below it are passed on without counting, even after a cut.
int x_lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int x_unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int x_check_reserved(sqlite3_file* f, int* out) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) {
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int x_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
// Nothing atomic, nothing safe to append: SQLite takes every precaution.
int x_device(sqlite3_file*) { return 0; }

// Version 1 tells SQLite to use none of the shared memory or mapping methods, so those slots may
// be null and file content passes through x_read and x_write.
const sqlite3_io_methods methods = {1,           x_close, x_read,   x_write,          x_truncate,     x_sync,
                                    x_file_size, x_lock,  x_unlock, x_check_reserved, x_file_control, x_sector_size,
                                    x_device,    nullptr, nullptr,  nullptr,          nullptr,        nullptr,
                                    nullptr};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    // SQLite calls xClose just when pMethods is set, so it stays null until the parent's open has
    // succeeded and path exists.
    file->base.pMethods = nullptr;
    std::string path;
    // SQLite passes a null name for a temporary file; its path stays empty and it is not tracked.
    if (name) {
        char full[4096];
        if (parent->xFullPathname(parent, name, sizeof full, full) == SQLITE_OK) path = full;
    }
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (!path.empty() && tracked(s, path)) {
            if (s.dead) return SQLITE_CANTOPEN;
            file_state(s, path);  // its state before this open creates it
        }
    }
    const int rc = parent->xOpen(parent, name, file->real, flags, out_flags);
    if (rc != SQLITE_OK) return rc;
    file->path = new std::string(path);
    file->base.pMethods = &methods;
    return SQLITE_OK;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    std::string path;
    char full[4096];
    if (parent->xFullPathname(parent, name, sizeof full, full) == SQLITE_OK) path = full;
    State& s = state();
    std::lock_guard lock(s.mutex);
    const bool mine = tracked(s, path);
    if (mine) {
        if (!event(s)) return SQLITE_IOERR_DELETE;
        FileState& fs = file_state(s, path);
        // When SQLite asks for the directory to be synced, the deletion is durable at once.
        // Otherwise it is one more pending change, and a cut that drops it brings the file back.
        if (sync_dir && !s.ignore_syncs) {
            fs.durable.reset();
            fs.since.clear();
        } else {
            fs.since.push_back(Change{Change::remove, 0, {}});
        }
    }
    return parent->xDelete(parent, name, sync_dir);
}

int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        char full[4096];
        if (s.dead && parent->xFullPathname(parent, name, sizeof full, full) == SQLITE_OK && tracked(s, full))
            return SQLITE_IOERR_ACCESS;
    }
    return parent->xAccess(parent, name, flags, out);
}

int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return parent->xFullPathname(parent, name, n, out);
}
void* x_dl_open(sqlite3_vfs*, const char* name) { return parent->xDlOpen(parent, name); }
void x_dl_error(sqlite3_vfs*, int n, char* out) { parent->xDlError(parent, n, out); }
void (*x_dl_sym(sqlite3_vfs*, void* h, const char* sym))(void) { return parent->xDlSym(parent, h, sym); }
void x_dl_close(sqlite3_vfs*, void* h) { parent->xDlClose(parent, h); }
int x_randomness(sqlite3_vfs*, int n, char* out) { return parent->xRandomness(parent, n, out); }
int x_sleep(sqlite3_vfs*, int micro) { return parent->xSleep(parent, micro); }
int x_current_time(sqlite3_vfs*, double* out) { return parent->xCurrentTime(parent, out); }
int x_last_error(sqlite3_vfs*, int n, char* out) { return parent->xGetLastError(parent, n, out); }
int x_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) { return parent->xCurrentTimeInt64(parent, out); }

}  // namespace

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        parent = sqlite3_vfs_find("unix");
        wrapper = sqlite3_vfs{};
        wrapper.iVersion = 2;
        // Room for File and, right behind it, the parent's file object that x_open places at file
        // + 1.
        wrapper.szOsFile = static_cast<int>(sizeof(File)) + parent->szOsFile;
        wrapper.mxPathname = parent->mxPathname;
        wrapper.zName = "crash";
        wrapper.xOpen = x_open;
        wrapper.xDelete = x_delete;
        wrapper.xAccess = x_access;
        wrapper.xFullPathname = x_full_pathname;
        wrapper.xDlOpen = x_dl_open;
        wrapper.xDlError = x_dl_error;
        wrapper.xDlSym = x_dl_sym;
        wrapper.xDlClose = x_dl_close;
        wrapper.xRandomness = x_randomness;
        wrapper.xSleep = x_sleep;
        wrapper.xCurrentTime = x_current_time;
        wrapper.xGetLastError = x_last_error;
        wrapper.xCurrentTimeInt64 = x_current_time_int64;
        // The 1 makes this the default, so connections opened from now on without naming a VFS go
        // through it.
        sqlite3_vfs_register(&wrapper, 1);
    });
}

void arm(const std::string& folder, std::uint64_t cut_at, Keep keep, std::uint32_t seed, bool ignore_syncs) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Made absolute and free of symbolic links, since tracked compares it as a plain prefix with
    // full path names.
    s.folder = std::filesystem::weakly_canonical(folder).string();
    s.armed = true;
    s.dead = false;
    s.ignore_syncs = ignore_syncs;
    s.events = 0;
    s.cut_at = cut_at;
    s.keep = keep;
    s.random.seed(seed);
    s.files.clear();
    s.images.clear();
    // Files already there count as durable and get an image even if nothing touches them. The
    // folder must exist, or the iterator throws.
    for (const auto& entry : std::filesystem::directory_iterator(s.folder))
        if (entry.is_regular_file()) file_state(s, entry.path().string());
}

// Returns the number of events, including the one refused by a cut. A run with cut_at 0 thus gives
// the range of cut points, 1 to that number, for later runs of the same work.
std::uint64_t disarm() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.armed = false;
    return s.events;
}

bool cut() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.dead;
}

void cut_now() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // A second cut would draw new random choices and replace the images of the first.
    if (!s.dead) cut_power(s);
}

std::map<std::string, std::optional<std::string>> images() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.images;
}

// Writes with plain streams, past the wrapper, which would refuse the folder's files after a cut.
// It works on a copy of the images, so the mutex is not held meanwhile. Before a cut there are no
// images and nothing changes.
void write_images() {
    for (const auto& [path, image] : images()) {
        std::error_code ec;
        if (!image) {
            // An absent image means the file did not survive. The error code keeps remove from
            // throwing.
            std::filesystem::remove(path, ec);
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(image->data(), static_cast<std::streamsize>(image->size()));
    }
}

}  // namespace crash_vfs
