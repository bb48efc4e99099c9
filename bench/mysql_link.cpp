/*
 * Sends SQL over one MariaDB connection and turns a client failure into an Error carrying the
 * client library's text. The constructor either connects or throws, so a MysqlLink that exists has
 * an open handle. Each query method takes the whole result before it returns, because the
 * connection accepts no further statement while one is pending. All methods share that handle, so
 * its error text and row count speak of the latest call.
 */
#include "bench/mysql_link.h"

#include "platform/error.h"

namespace zv::bench {

namespace {

// Frees a stored result however the caller leaves.
class StoredResult {
  public:
    explicit StoredResult(MYSQL_RES* result) : result_(result) {}
    ~StoredResult() {
        if (result_)
            mysql_free_result(result_);
    }
    StoredResult(const StoredResult&) = delete;
    StoredResult& operator=(const StoredResult&) = delete;
    MYSQL_RES* Get() const { return result_; }

  private:
    MYSQL_RES* result_;
};

}  // namespace

MysqlLink::MysqlLink(const MysqlSettings& settings) : mysql_(mysql_init(nullptr)) {
    if (mysql_ == nullptr)
        throw Error("mysql_init failed");
    // TLS as the program asks for it by default (--mysql-tls preferred), so that both pay it.
    const my_bool enforce = 1;
    const my_bool verify = 0;
    // Options count only when set before mysql_real_connect.
    mysql_optionsv(mysql_, MYSQL_OPT_SSL_ENFORCE, &enforce);
    mysql_optionsv(mysql_, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    if (mysql_real_connect(mysql_, settings.host.c_str(), settings.user.c_str(),
                           settings.password.c_str(), settings.database.c_str(), settings.port,
                           nullptr, CLIENT_CONNECT_WITH_DB) == nullptr ||
        mysql_set_character_set(mysql_, "utf8") != 0) {
        // The text lives in the handle, so it is copied before the close. The destructor does not
        // run when a constructor throws, hence the close here.
        const std::string text = mysql_error(mysql_);
        mysql_close(mysql_);
        throw Error("MariaDB: " + text);
    }
}

MysqlLink::~MysqlLink() {
    mysql_close(mysql_);
}

void MysqlLink::Raise() const {
    throw Error(std::string("MariaDB: ") + mysql_error(mysql_));
}

void MysqlLink::Run(std::string_view sql) {
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0)
        Raise();
    // A statement without columns, such as an INSERT, has no result to store; with columns, a null
    // result means the transfer failed.
    if (mysql_field_count(mysql_) != 0) {
        StoredResult result(mysql_store_result(mysql_));
        if (!result.Get())
            Raise();
    }
}

std::uint64_t MysqlLink::Count(std::string_view sql) {
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0)
        Raise();
    StoredResult result(mysql_store_result(mysql_));
    if (!result.Get())
        Raise();
    return mysql_num_rows(result.Get());
}

std::string MysqlLink::Scalar(std::string_view sql) {
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0)
        Raise();
    StoredResult result(mysql_store_result(mysql_));
    if (!result.Get())
        Raise();
    MYSQL_ROW row = mysql_fetch_row(result.Get());
    // No row and an SQL NULL both give the empty string.
    return row && row[0] ? std::string(row[0]) : std::string();
}

std::uint64_t MysqlLink::AffectedRows() const {
    // Refers to the last statement sent, so read it before the next one.
    return mysql_affected_rows(mysql_);
}

unsigned long MysqlLink::ThreadId() const {
    return mysql_thread_id(mysql_);
}

void MysqlLink::AppendEscaped(std::string& out, std::vector<char>& scratch,
                              std::string_view utf8) const {
    // Escaping can double every byte and adds a terminating zero: 3 bytes need room for 7.
    if (scratch.size() < utf8.size() * 2 + 1)
        scratch.resize(utf8.size() * 2 + 1);
    const unsigned long written =
        mysql_real_escape_string(mysql_, scratch.data(), utf8.data(), utf8.size());
    out.append(scratch.data(), written);
}

}  // namespace zv::bench
