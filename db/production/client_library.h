#pragma once

#include <mysql.h>

#include <string>

#include "platform/shared_library.h"

namespace zv {

// Every entry point of the MySQL client library that the program calls, resolved when the
// library loads so that a library lacking one fails then, not in the middle of a cycle.
struct MysqlApi {
    decltype(&::mysql_server_init) server_init;
    decltype(&::mysql_server_end) server_end;
    decltype(&::mysql_init) init;
    decltype(&::mysql_options) options;
    decltype(&::mysql_real_connect) real_connect;
    decltype(&::mysql_close) close;
    decltype(&::mysql_error) error;
    decltype(&::mysql_errno) errno_;
    decltype(&::mysql_character_set_name) character_set_name;
    decltype(&::mysql_set_character_set) set_character_set;
    decltype(&::mysql_real_query) real_query;
    decltype(&::mysql_field_count) field_count;
    decltype(&::mysql_affected_rows) affected_rows;
    decltype(&::mysql_store_result) store_result;
    decltype(&::mysql_use_result) use_result;
    decltype(&::mysql_free_result) free_result;
    decltype(&::mysql_num_fields) num_fields;
    decltype(&::mysql_fetch_fields) fetch_fields;
    decltype(&::mysql_fetch_row) fetch_row;
    decltype(&::mysql_fetch_lengths) fetch_lengths;
    decltype(&::mysql_real_escape_string) real_escape_string;
    // Optional: nullptr when the library lacks them; only the TLS modes that need them fail.
    decltype(&::mysql_optionsv) optionsv;
    decltype(&::mysql_get_ssl_cipher) get_ssl_cipher;
    decltype(&::mariadb_get_infov) get_infov;
    // MySQL's own library from 5.7.6 on, which refuses mysql_real_escape_string while the
    // server's sql_mode holds NO_BACKSLASH_ESCAPES; nullptr in MariaDB's, which needs none.
    unsigned long (*real_escape_string_quote)(MYSQL*, char*, const char*, unsigned long,
                                              char) = nullptr;
};

// The client library loaded from one path, with its entry points; unloaded when the owner goes.
class ClientLibrary {
  public:
    // Throws zv::Error with the loader's messages: no file at `path`, or a file that is no
    // loadable client library.
    explicit ClientLibrary(const std::string& path);
    ~ClientLibrary();
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    const MysqlApi& Api() const { return api_; }

  private:
    SharedLibrary library_;
    MysqlApi api_{};
};

}  // namespace zv
