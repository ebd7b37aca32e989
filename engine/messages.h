// The fixed texts the engine reports. Users and stored scripts see them
// exactly as written here, spelling included.
#pragma once

namespace qv::msg {

// Inline gives each pointer one definition across all files that include this header; constexpr
// makes the pointer itself constant, besides the const text it points to.
inline constexpr const char* kSuccess = "Command finished succesfully";
inline constexpr const char* kUnknownWord = "Error: Unknown word in SQL expression";
inline constexpr const char* kNilParameter = "Error: Incoming parameter is NIL";
// RewritePass logs this text for every failure it reports itself, from a missing table to a rename
// that fails, so the cause is in the second argument of LogError, not here.
inline constexpr const char* kFindingTable = "Error: Finding table";
inline constexpr const char* kExistingTable = "Error: Existing table";
inline constexpr const char* kTableNotExists = "Error: Table not exists";
inline constexpr const char* kDefinitionOfValues = "Error: Definition of values";
inline constexpr const char* kUnknownWhereField =
    "Error: Unknown field name in WHERE clause";
inline constexpr const char* kInWhere = "Error: in WHERE clause";
inline constexpr const char* kInSelect = "Error: in SELECT clause";
inline constexpr const char* kMissedOrderParam = "Error: Missed param after ORDER BY";
inline constexpr const char* kBadOrderParam = "Error: ORDER BY param is not correct";
inline constexpr const char* kOrderTypeNotFound = "Error: In finding type of order field";
inline constexpr const char* kDataType = "Error: Data type problem";
inline constexpr const char* kUnknownOrderType =
    "Error: Unknown field type in order clause";

}  // namespace qv::msg
