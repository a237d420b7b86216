/* Turns open_file(name) into portable_open with 0 as the second argument. */
#define open_file(name) portable_open(name, 0)
