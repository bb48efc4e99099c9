/*
 * Loads the MySQL client library from a given path and fills a table of its entry points. The
 * constructor loads the library, resolves the functions and only then initialises the client; the
 * destructor shuts the client down. A failure on the way throws an Error with a message for the
 * user, so a constructed object has its required entries in place.
 */
#include "db/production/client_library.h"

#include <filesystem>

#include "platform/error.h"

namespace zv {

namespace {

std::string MissingMessage(const std::string& path) {
    return "None of the dynamic libraries can be found or is not loadable: " + path +
           " !\n\rUse TZConnection.LibraryLocation if the location is invalid.";
}

std::string NotLoadableMessage(const std::string& path) {
    return "Client-Library " + path +
           " found but could not be loaded. Check compile-target and library compatibility!";
}

SharedLibrary Load(const std::string& path) {
    // dlopen and LoadLibrary look a bare file name up in the system's library paths; the
    // library must come from this place only.
    const bool bare = !path.empty() && !std::filesystem::path(path).has_parent_path() &&
                      !std::filesystem::path(path).has_root_name();
    try {
        return SharedLibrary(bare ? "./" + path : path);
    } catch (const SharedLibrary::LoadFailure& failure) {
        // The reason separates a library that is absent from one that was found but would not
        // load. Both messages show the path as configured, without the added "./".
        if (failure.reason == SharedLibrary::LoadFailure::Reason::Missing) {
            throw Error(MissingMessage(path));
        }
        throw Error(NotLoadableMessage(path));
    }
}

template <typename F>
void Resolve(const SharedLibrary& library, const std::string& path, F& entry, const char* name) {
    // F is deduced from the table member, so the cast takes the signature declared there; the name
    // string must belong to that same function.
    entry = reinterpret_cast<F>(library.Symbol(name));
    if (entry == nullptr)
        throw Error(NotLoadableMessage(path));
}

}  // namespace

ClientLibrary::ClientLibrary(const std::string& path) : library_(Load(path)) {
    Resolve(library_, path, api_.server_init, "mysql_server_init");
    Resolve(library_, path, api_.server_end, "mysql_server_end");
    Resolve(library_, path, api_.init, "mysql_init");
    Resolve(library_, path, api_.options, "mysql_options");
    Resolve(library_, path, api_.real_connect, "mysql_real_connect");
    Resolve(library_, path, api_.close, "mysql_close");
    Resolve(library_, path, api_.error, "mysql_error");
    Resolve(library_, path, api_.errno_, "mysql_errno");
    Resolve(library_, path, api_.character_set_name, "mysql_character_set_name");
    Resolve(library_, path, api_.set_character_set, "mysql_set_character_set");
    Resolve(library_, path, api_.real_query, "mysql_real_query");
    Resolve(library_, path, api_.field_count, "mysql_field_count");
    Resolve(library_, path, api_.affected_rows, "mysql_affected_rows");
    Resolve(library_, path, api_.store_result, "mysql_store_result");
    Resolve(library_, path, api_.use_result, "mysql_use_result");
    Resolve(library_, path, api_.free_result, "mysql_free_result");
    Resolve(library_, path, api_.num_fields, "mysql_num_fields");
    Resolve(library_, path, api_.fetch_fields, "mysql_fetch_fields");
    Resolve(library_, path, api_.fetch_row, "mysql_fetch_row");
    Resolve(library_, path, api_.fetch_lengths, "mysql_fetch_lengths");
    Resolve(library_, path, api_.real_escape_string, "mysql_real_escape_string");
    // The last four entries may be absent without stopping the load. Their pointers are then null,
    // so callers have to test them before use.
    api_.optionsv = reinterpret_cast<decltype(api_.optionsv)>(library_.Symbol("mysql_optionsv"));
    api_.get_ssl_cipher =
        reinterpret_cast<decltype(api_.get_ssl_cipher)>(library_.Symbol("mysql_get_ssl_cipher"));
    api_.get_infov =
        reinterpret_cast<decltype(api_.get_infov)>(library_.Symbol("mariadb_get_infov"));
    api_.real_escape_string_quote = reinterpret_cast<decltype(api_.real_escape_string_quote)>(
        library_.Symbol("mysql_real_escape_string_quote"));
    // Runs last because it calls through the table. If it fails, the constructor throws and the
    // destructor never runs, so server_end is not called for a client that did not start; library_
    // is still destroyed.
    if (api_.server_init(0, nullptr, nullptr) != 0)
        throw Error(NotLoadableMessage(path));
}

ClientLibrary::~ClientLibrary() {
    // The body of a destructor runs before the members are destroyed, so library_ still exists
    // during this call.
    api_.server_end();
}

}  // namespace zv
