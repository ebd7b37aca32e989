// A result sink that keeps what a full-SQL run gives, for the tests: the
// titles, and each row as one text of its values, nulls shown as NULL.
#pragma once

#include <string>
#include <vector>

#include "fullsql/full_query.h"

namespace qv::testing {

class ResultRows : public fullsql::ResultSink {
 public:
  void Begin(const std::vector<std::string>& given) override {
    names = given;
    rows.clear();
    types.clear();
  }
  void Row(const std::vector<std::string>& values,
           const std::vector<fullsql::CellType>& given) override {
    std::string row;
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) row += "|";
      row += given[i] == fullsql::CellType::kNull ? "NULL" : values[i];
    }
    rows.push_back(row);
    types.push_back(given);
  }

  std::vector<std::string> names;
  std::vector<std::string> rows;
  std::vector<std::vector<fullsql::CellType>> types;
};

}  // namespace qv::testing
