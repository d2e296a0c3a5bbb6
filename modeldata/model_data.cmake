target_sources(vrk_modeldata PRIVATE ${CMAKE_CURRENT_LIST_DIR}/model_data.cpp)
