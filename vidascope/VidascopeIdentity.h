#pragma once

// Sets vidascope's title, file name and version information.
void SetVidascopeIdentity();
