#include "app/StartUp.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    if (const auto problem = qb::missingDisplay()) {
        std::cerr << *problem << '\n';
        return 1;
    }
    QApplication app(argc, argv);
    return qb::runQuillbox(app);
}
