// A loadable library with one client entry point and none of the others.
extern "C" void* mysql_init(void* mysql) {
    return mysql;
}
