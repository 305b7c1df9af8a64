#include <cstdio>
#include <cstdlib>

#include "cgi/frontend.h"

int main() { return serveRequest(std::getenv("CONTENT_LENGTH"), stdin); }
