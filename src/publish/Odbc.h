#pragma once

// The whole ODBC layer: environment, connection, prepared statements and their errors.
#include "publish/OdbcConnection.h"
#include "publish/OdbcEnvironment.h"
#include "publish/OdbcError.h"
#include "publish/OdbcStatement.h"
#include "publish/OdbcTimestamp.h"
