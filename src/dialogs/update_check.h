#pragma once
// The update check's work off the GUI thread: fetch "/update.txt" from the
// update server over HTTPS, verified against the program's cacert.pem only,
// store the whole body as update.txt in the data folder
// and read the version and the download page from its first line.

#include <stdexcept>
#include <string>
#include <string_view>

// Where and how the version file is fetched.
struct UpdateSource {
    std::string host;         // "example.org" or "127.0.0.1:8443"
    std::string data_dir;     // receives update.txt
    long timeout_ms = 30000;  // the whole transfer
    // The bundle: the program folder's cacert.pem, never one in the data
    // folder (which the user's programs may write). Required.
    std::string ca_file;
};

// What the server's version file says.
struct UpdateInfo {
    std::string version;
    std::string url;
};

// Any failure of the check: the message is the complete report that goes to
// the log.
class UpdateCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host compiled into the program (the CMake cache variable TESSLY_UPDATE_HOST).
std::string default_update_host();

// Empties update.txt, downloads the file, writes the body to update.txt
// whatever the HTTP status, and parses it. A body over 1 MiB is a failure.
// After a failed download update.txt is empty. Throws UpdateCheckError.
UpdateInfo fetch_update_info(const UpdateSource& source);

// The first line of a body (with its line end) as a JSON object holding the
// texts "version" and "url"; the url must be a web address (web_address.h).
// Throws UpdateCheckError.
UpdateInfo parse_update_info(std::string_view body);
