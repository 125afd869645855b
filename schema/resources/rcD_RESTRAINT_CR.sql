CREATE TABLE IF NOT EXISTS "OVO2"."D_RESTRAINT"
(
    "KNO" integer NOT NULL,
    "ID" bigint NOT NULL,
    "DTE" timestamp with time zone NOT NULL,
    "RIYU" character varying(255) COLLATE pg_catalog."default",
    "HOHO" character varying(255) COLLATE pg_catalog."default",
    "KDTM" character varying(255) COLLATE pg_catalog."default",
    "TOKKI" character varying(255) COLLATE pg_catalog."default",
    "STRDATE" timestamp with time zone NOT NULL,
    "STRTIME" integer,
    "ENDDATE" timestamp with time zone NOT NULL,
    "ENDTIME" integer,
    "SNAME" character varying(64) COLLATE pg_catalog."default",
    "DNAME" character varying(64) COLLATE pg_catalog."default",
    "ENDDTM" timestamp with time zone NOT NULL,
    "PRNKBN" integer,
    "BIKO" character varying(255) COLLATE pg_catalog."default",
    "DELKBN" integer,
    "INSID" character varying(24) COLLATE pg_catalog."default",
    "INSDTM" timestamp with time zone NOT NULL,
    "DELDTM" timestamp with time zone,
    CONSTRAINT "D_RESTRAINT_pkey" PRIMARY KEY ("KNO")
)

TABLESPACE pg_default;

COMMENT ON TABLE "OVO2"."D_RESTRAINT"
    IS '身体拘束データ';
