korvel_fuzz(table_reader_fuzz SOURCES table_reader_fuzz.cpp DEPS korvel_table)
korvel_fuzz(table_json_fuzz SOURCES table_json_fuzz.cpp DEPS korvel_table)
