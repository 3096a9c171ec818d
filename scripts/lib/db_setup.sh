# The database set-up the scripts share; sourced, not run.

# db_secure_root SOCKET PASSWORD: a fresh server's root gets the password,
# for the socket and for TCP from 127.0.0.1, with every right.
db_secure_root() {
  mariadb --no-defaults -S "$1" -u root <<SQL
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
ALTER USER 'root'@'localhost' IDENTIFIED BY '$2';
ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY '$2';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
}

# demo_plant_prepare ROOT RELOAD PORT ROOT_PASSWORD APP_PASSWORD: the demo
# plant in zelm_work, loaded when it is missing or RELOAD is 1, and the
# module's login 'merolan'@'127.0.0.1' with only the rights the module needs.
# The caller defines sqlc, the mariadb client as root on the demo server.
demo_plant_prepare() {
  local root=$1 reload=$2 port=$3 rootpw=$4 apppw=$5 loaded
  loaded=$(sqlc -N -e "select count(*) from information_schema.tables where table_schema='zelm_work' and table_name='sys_trees'" 2>/dev/null || echo 0)
  if [ "$reload" = 1 ] || [ "$loaded" != 1 ] || [ "$(sqlc -N -e 'select count(*) from zelm_work.sys_trees' 2>/dev/null || echo 0)" = 0 ]; then
    echo "Loading the demo plant (takes a little while)…"
    MYSQL_PWD=$rootpw "$root/scripts/lib/db_load.sh" --create --data demo zelm_work \
      --protocol=TCP -h 127.0.0.1 -P "$port" -u root
  fi
  sqlc <<SQL
CREATE USER IF NOT EXISTS 'merolan'@'127.0.0.1' IDENTIFIED BY '$apppw';
ALTER USER 'merolan'@'127.0.0.1' IDENTIFIED BY '$apppw';
GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE, SHOW VIEW ON zelm_work.* TO 'merolan'@'127.0.0.1';
SQL
  # A session sees its own row of the process list without PROCESS, which
  # earlier demo databases granted.
  sqlc -e "REVOKE PROCESS ON *.* FROM 'merolan'@'127.0.0.1'" 2>/dev/null || true
}
