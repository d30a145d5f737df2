// Saves the service settings of service 1 in a loop, round after round,
// starting at the round given as the only argument, until it is killed.
// TOLVANE_HOME names the installation whose settings it writes. After the
// first round has landed it prints "saving" on a line of its own.
#include "SettingsSaveRound.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const int first = QString::fromLocal8Bit(argv[1]).toInt();
    for (int round = first;; ++round) {
        if (!WriteServiceSettingsFields(1, SettingsOfRound(round)))
            continue; // the database was busy: the next round tries again
        if (round == first) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
