// The content classes in the class registry.  The application registers
// them at start-up, which also keeps them linked into the program.
#pragma once

void QWregisterContentClasses();
