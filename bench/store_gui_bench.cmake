# What the stores cost the GUI thread (store_gui_bench.cpp).
add_executable(store_gui_bench store_gui_bench.cpp)
target_link_libraries(store_gui_bench PRIVATE tessly_app tessly_dep_sqlite3 benchmark::benchmark)
