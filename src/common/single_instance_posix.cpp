#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/single_instance.h"

namespace {

std::string user_name(uid_t uid) {
    if (const passwd* pw = getpwuid(uid); pw && pw->pw_name) return pw->pw_name;
    return "uid " + std::to_string(uid);
}

}  // namespace

GuardResult take_single_instance_guard(const std::string& data_dir) {
    GuardResult result;
    result.lock = data_dir + "/tessly.lock";
    // Close-on-exec: a program Tessly starts (the browser) must not keep the
    // data folder once Tessly has ended. The lock is a POSIX record lock, so
    // the system names its holder.
    int fd = open(result.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    bool may_lock = fd >= 0;
    // Another user's lock file in a folder both may write: it cannot be
    // locked, but who holds it can still be read.
    if (fd < 0 && errno == EACCES) fd = open(result.lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (!may_lock) {
        struct flock holder {};
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        if (fcntl(fd, F_GETLK, &holder) != 0 || holder.l_type == F_UNLCK) {
            close(fd);
            result.error = std::strerror(EACCES);
            return result;
        }
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (may_lock && fcntl(fd, F_SETLK, &whole) == 0) {
        // Kept open (and so locked) until the process ends.
        result.outcome = GuardOutcome::acquired;
        return result;
    }
    const int error = may_lock ? errno : EAGAIN;
    if (error != EAGAIN && error != EACCES) {
        close(fd);
        result.error = std::strerror(error);
        return result;
    }
    result.outcome = GuardOutcome::held;
    struct flock holder {};
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK) result.holder_pid = holder.l_pid;
    close(fd);
    // The holder's user is the owner of its /proc entry. A holder in another
    // pid namespace shows as pid 0: taken as this user's, so the channel is
    // asked.
    struct stat st {};
    if (result.holder_pid > 0 && stat(("/proc/" + std::to_string(result.holder_pid)).c_str(), &st) == 0 &&
        st.st_uid != geteuid()) {
        result.holder_is_us = false;
        result.holder_user = user_name(st.st_uid);
    }
    return result;
}
