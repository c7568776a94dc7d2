# zudured-cli publish: readings to an MQTT broker through libmosquitto
# (Debian's libmosquitto-dev), kept in a queue on disk while it is away.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET GLOBAL libmosquitto)

target_sources(zudured_cli_core PRIVATE
  publish/BrokerUrl.h publish/BrokerUrl.cpp
  publish/BrokerLogin.h publish/BrokerLogin.cpp
  publish/Topics.h publish/Topics.cpp
  publish/HaDiscovery.h publish/HaDiscovery.cpp
  publish/SpoolQueue.h publish/SpoolQueue.cpp
  publish/MqttSession.h publish/MqttSession.cpp
  publish/TargetChannel.h publish/TargetChannel.cpp
  publish/Publisher.h publish/Publisher.cpp
  publish/PublishCommand.cpp)
target_link_libraries(zudured_cli_core PRIVATE PkgConfig::MOSQUITTO)

# The publisher as a system service, one instance per target list, with
# the installed program's path.
configure_file(publish/zudured-publish@.service.in ${PROJECT_BINARY_DIR}/systemd/zudured-publish@.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/systemd/zudured-publish@.service DESTINATION ${ZUDURED_SYSTEMD_UNIT_DIR} COMPONENT cli)
