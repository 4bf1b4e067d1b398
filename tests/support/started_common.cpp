/*
 * Writes the folder's archive and optional database first, then opens the archive and starts the
 * core object over it.
 */
#include "started_common.h"

namespace quenbo::testsupport {

StartedCommon::StartedCommon(Database database)
{
    m_folder.writeStandardArchive();
    if (database == Database::Created)
        m_folder.createDatabase();
    m_zip = m_folder.openArchive();
    m_common = std::make_unique<TCommon>(*m_zip, m_folder.appPath());
}

}  // namespace quenbo::testsupport
