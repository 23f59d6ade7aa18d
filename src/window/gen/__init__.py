"""The main-window generator's modules (gen_main_window.py is the command):
table reads and checks the table and its pages; cxx spells its names and
types in C++; port_parts, port_header, port_tables and port_source write the
Qt-free port; backend_callbacks the backend's wiring list; list_models and
adapter the Qt adapter."""
