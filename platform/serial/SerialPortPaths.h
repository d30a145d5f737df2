#pragma once

#include <QString>

// Serial port numbers name device paths through the settings store:
// HKEY_LOCAL_MACHINE "Software\Tolvane\SerialPorts", string value "COM<n>"
// holding the path. Without a value (or with an empty one) port n is
// "/dev/ttyS<n-1>". Only port numbers of 1 and above have a path.
namespace SerialPortPaths {

QString devicePath(int portNumber);

} // namespace SerialPortPaths
