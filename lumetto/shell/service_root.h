// The root address of the maker's web service; every page path is appended to it.
#ifndef LUMETTO_SHELL_SERVICE_ROOT_H
#define LUMETTO_SHELL_SERVICE_ROOT_H

#include <QString>

// $LUMETTO_SERVICE_ROOT when it is an http or https address, else the built-in one; always
// ending in "/".
QString serviceRoot();

#endif
