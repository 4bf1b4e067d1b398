#pragma once

#include "assets/uzipfile.h"
#include "core/ucommon.h"
#include "program_folder.h"

#include <memory>

// The core object started as the program starts it, over the standard archive of a program
// folder of its own, for the suites that test the core object's parts through it. The folder
// is removed with the object.

namespace quenbo::testsupport {

class StartedCommon {
public:
    enum class Database { Absent, Created };

    // Writes the standard archive and, when asked, the favourites database from the shipped
    // schema, then starts the core object over them.
    explicit StartedCommon(Database database = Database::Absent);

    ProgramFolder &folder() { return m_folder; }
    TCommon &common() { return *m_common; }
    // Ends the core object now, before the rest of a test's fixture goes; common() is not
    // used after.
    void stop() { m_common.reset(); }

private:
    ProgramFolder m_folder;
    std::unique_ptr<TZipFile> m_zip;
    std::unique_ptr<TCommon> m_common;
};

}  // namespace quenbo::testsupport
