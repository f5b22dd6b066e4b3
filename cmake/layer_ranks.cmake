# kel_layer_ranks(LAYERS): sets rank_<folder> in the caller's scope for every folder of the layer
# list (bottom first, siblings joined by commas). Shared by the link check at configure time
# (cmake/kel.cmake) and the include check at build time (cmake/check_layering.cmake).
macro(kel_layer_ranks layers)
  set(_kel_rank 0)
  foreach(_kel_layer IN LISTS ${layers})
    string(REPLACE "," ";" _kel_folders "${_kel_layer}")
    foreach(_kel_folder IN LISTS _kel_folders)
      set(rank_${_kel_folder} ${_kel_rank})
    endforeach()
    math(EXPR _kel_rank "${_kel_rank} + 1")
  endforeach()
endmacro()
