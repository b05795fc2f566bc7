#pragma once
// The one-time import of a data folder from before, of JSON documents and
// record-a-line files, into the records database. Every readable record is
// imported and the files are renamed aside ("name.imported"); a damaged file
// is moved aside as "name.bad" (or ".bad2", ...) after its readable records
// are imported. A record is read on its own: one that is not JSON, holds a
// byte that is not UTF-8 or nests deeper than any record the service wrote
// is left out alone, never the records beside it. The records are written
// through the records' first layout (WebServiceRecords.h); this file only
// reads and checks the files.
#include <string>

// Imports the folder's files from before into the database's first layout
// in one transaction, at start after WebServiceRecords::Check and before its
// Open runs the migrations; only once it has committed are they moved aside.
// A file already taken (the service stopped between the two) is only moved
// aside. A database past the first layout takes none, and a folder without
// them is left alone. False (said on the standard error stream) when the
// records could not be written or a stop signal came, nothing imported.
bool WebServiceImport(const std::string& folder);
