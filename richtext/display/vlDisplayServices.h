// Plugs the layout and display layer into the engine core: the core calls
// devices, shapes, text blocks and the display's default hooks through the
// table this installs.  Call once, before vlStartup.
#pragma once

void vlInstallDisplayServices();
