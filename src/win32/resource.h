#pragma once

// The ids of the program's resources, shared by the resource script and the code.
#define KLD2KML_ICON 1
