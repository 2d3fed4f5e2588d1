// Stand-ins for the network library in the executable's static link of
// cfitsio. cfitsio's archive carries drivers for files on web and FTP
// servers, which Ordwell never opens: it hands cfitsio only its own copy of
// a file, through a driver of its own. Linking these keeps libcurl and the
// forty libraries behind it out of every command's start; should cfitsio
// ever reach one, it gets the library's own "failed to initialise" answer.
extern "C" {

typedef void CURL;

int curl_global_init(long) { return 2; }  // CURLE_FAILED_INIT
void curl_global_cleanup(void) {}
CURL* curl_easy_init(void) { return nullptr; }
int curl_easy_setopt(CURL*, int, ...) { return 2; }
int curl_easy_perform(CURL*) { return 2; }
void curl_easy_cleanup(CURL*) {}
}
