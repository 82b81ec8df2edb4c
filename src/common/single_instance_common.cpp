/*
 * Derives a fixed-length key from a data folder's path, and turns the outcome of the
 * single-instance guard into a decision to run or stop. The Windows guard puts the key in its
 * mutex name, so spellings of one folder are evened out before hashing. The decision locks nothing
 * itself: it reads a finished GuardResult and calls the given callback only when the lock is held
 * and the holder counts as this user.
 */
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/single_instance.h"
#include "common/utf8_path.h"

std::string data_folder_key(const std::string& data_dir) {
    std::error_code ec;
    // weakly_canonical also accepts a folder that does not exist yet. If it fails, the absolute
    // path and then the text as given take its place, so a key comes out either way.
    std::filesystem::path path = std::filesystem::weakly_canonical(path_from_utf8(data_dir), ec);
    if (ec) path = std::filesystem::absolute(path_from_utf8(data_dir), ec);
    if (ec) path = path_from_utf8(data_dir);
    std::string text = path_to_utf8(path.make_preferred());
#ifdef _WIN32
    // One folder has many spellings on Windows: C:\Tessly and c:\tessly.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    // FNV-1a, 64 bits: stable across builds and systems.
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned, because a signed char holding 0xE5 would be sign-extended and flip the upper bits
    // of the hash too.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits and the terminating zero; leading zeros are kept, so the length never
    // varies.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

StartVerdict judge_start(const GuardResult& guard, const std::string& data_dir,
                         const std::function<ShowAnswer()>& ask) {
    StartVerdict verdict;
    if (guard.outcome == GuardOutcome::acquired) {
        verdict.run = true;
        return verdict;
    }
    // Every path below is a refusal, except when the running instance shows itself, which sets the
    // status back to 0.
    verdict.status = 1;
    if (guard.outcome == GuardOutcome::failed) {
        verdict.refusal = "无法锁定数据文件夹 " + data_dir + "（" + guard.lock + "）：" + guard.error +
                          "\nThe data folder " + data_dir + " cannot be locked (" + guard.lock + "): " + guard.error;
        return verdict;
    }
    if (!guard.holder_is_us) {
        const bool named = !guard.holder_user.empty();
        verdict.refusal = "数据文件夹 " + data_dir + " 正被另一个用户" +
                          (named ? "（" + guard.holder_user + "）" : std::string("或另一个会话")) +
                          "的 Tessly 使用。\nThe data folder " + data_dir + " is in use by the Tessly of another user" +
                          (named ? " (" + guard.holder_user + ")." : std::string(" or session."));
        return verdict;
    }
    // Without a callback the holder counts as unreachable.
    const ShowAnswer answer = ask ? ask() : ShowAnswer::unreachable;
    if (answer == ShowAnswer::shown) {
        verdict.status = 0;
        verdict.output = "程序已经在运行了";
        return verdict;
    }
    // A pid of 0 means the holder is not known by number, and the message then leaves the process
    // out.
    const std::string process = guard.holder_pid > 0 ? std::to_string(guard.holder_pid) : std::string();
    const std::string why_zh = answer == ShowAnswer::silent ? "没有响应" : "无法联系";
    const std::string why_en = answer == ShowAnswer::silent ? "does not answer" : "cannot be reached";
    verdict.refusal = "数据文件夹 " + data_dir + " 正被另一个 Tessly" +
                      (process.empty() ? std::string() : "（进程 " + process + "）") + "使用，但它" + why_zh +
                      "。请结束它后再启动 Tessly。\nThe data folder " + data_dir + " is held by a Tessly" +
                      (process.empty() ? std::string() : " (process " + process + ")") + " that " + why_en + ".";
    return verdict;
}
