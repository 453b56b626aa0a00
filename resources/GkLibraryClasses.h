// Registration of the library's archivable classes and of its named
// callbacks.  Done before main; anything that archives calls this too, which
// also keeps the registrations linked into every program that archives.
#pragma once

void GkRegisterLibraryClasses();
